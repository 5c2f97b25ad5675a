// WebKit for the page's tests: Debian's WebKitWebDriver (a W3C WebDriver
// server) driving WebKitGTK's MiniBrowser in an X server of its own, spoken
// to over its HTTP API with Node's fetch. launchWebKit() gives a browser
// whose tabs answer the part of puppeteer's Page the shared cases use, so a
// case runs here as written.
//
// What classic WebDriver lacks, and how it is made up for:
// - No script before the page's own: the browser's traffic goes through a
//   proxy of ours, which puts the tabs' early scripts at the top of every
//   page it serves. A page the service worker serves from its cache passes
//   no proxy: there they run as soon as the page has loaded.
// - No network switch: "offline", the proxy is not there.
// - No console or error events: an early script keeps them, and every call
//   into the page collects them.
// - Element screenshots of a canvas come back blank: an element's shot is
//   the viewport's, cropped to it.
// - No device pixel ratio and no touch: cases that need them are not run
//   here (page_test.js lists them with the reason).
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const net = require('net');
const os = require('os');
const path = require('path');

const driverPath = process.env.VARDOMINE_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';
const miniBrowserPath = process.env.VARDOMINE_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// WebDriver's key values for the names puppeteer uses.
const keyValues = {
  Space: '\uE00D',
  Escape: '\uE00C',
  Enter: '\uE007',
  ArrowLeft: '\uE012',
  ArrowUp: '\uE013',
  ArrowRight: '\uE014',
  ArrowDown: '\uE015',
  F11: '\uE03B',
};
function keyValue(name) {
  if (keyValues[name]) return keyValues[name];
  const letter = /^Key([A-Z])$/.exec(name);
  if (letter) return letter[1].toLowerCase();
  if (name.length === 1) return name;
  throw new Error(`no WebDriver key for ${name}`);
}

// What the page did wrong, kept from its start: console.error and uncaught
// errors and rejections. Runs first of a tab's early scripts.
function keepErrors() {
  if (window.__driverErrors) return;
  const kept = [];
  window.__driverErrors = kept;
  const error = console.error;
  console.error = function (...args) {
    kept.push({ type: 'console', text: args.map(String).join(' ') });
    return error.apply(this, args);
  };
  window.addEventListener('error', (event) => kept.push({ type: 'pageerror', text: String(event.error || event.message) }));
  window.addEventListener('unhandledrejection', (event) => kept.push({ type: 'pageerror', text: String(event.reason) }));
}

// A free port on the loopback, for the driver to listen on.
function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// Stops a child we started and waits for it to go (SIGTERM: Xvfb removes
// its lock and socket then).
function stopChild(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const hard = setTimeout(() => child.kill('SIGKILL'), 5000);
    child.once('exit', () => {
      clearTimeout(hard);
      resolve();
    });
    child.kill('SIGTERM');
  });
}

// The processes of a process group, from /proc.
function groupMembers(group) {
  const members = [];
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      if (Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[2]) === group) members.push(Number(name));
    } catch (error) {
      // gone while we looked
    }
  }
  return members;
}

// Ends the driver's process group (the driver, MiniBrowser and WebKit's
// processes below it) and waits until none is left.
async function stopGroup(group) {
  const signal = (name) => {
    try {
      process.kill(-group, name);
    } catch (error) {
      // none left
    }
  };
  signal('SIGTERM');
  for (let tries = 0; groupMembers(group).length > 0; tries += 1) {
    if (tries === 50) signal('SIGKILL');
    await sleep(100);
  }
}

// Xvfb on a display it finds free itself (-displayfd), so browsers of other
// tests never share one. Resolves to { display, child }.
function startXServer(folder) {
  const log = fs.openSync(path.join(folder, 'xvfb.log'), 'w');
  const child = childProcess.spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', log, log, 'pipe'] });
  fs.closeSync(log);
  return new Promise((resolve, reject) => {
    let said = '';
    const timer = setTimeout(() => fail(new Error('Xvfb gave no display in 30 s')), 30000);
    const fail = (error) => {
      clearTimeout(timer);
      stopChild(child).then(() => reject(error));
    };
    child.stdio[3].on('data', (data) => {
      said += data;
      if (said.includes('\n')) {
        clearTimeout(timer);
        resolve({ display: `:${said.trim()}`, child });
      }
    });
    child.once('exit', (code) => fail(new Error(`Xvfb ended (${code}): ${fs.readFileSync(path.join(folder, 'xvfb.log'), 'utf8')}`)));
  });
}

// The proxy all of the browser's traffic takes: it passes each request on
// as it came, is not there while offline, and puts the early scripts at
// the top of each page (a navigation: Sec-Fetch-Dest document).
async function startProxy(state) {
  const server = http.createServer((request, response) => {
    let target;
    try {
      target = new URL(request.url);
    } catch (error) {
      response.writeHead(400).end();
      return;
    }
    const page = request.headers['sec-fetch-dest'] === 'document' || request.headers['sec-fetch-dest'] === 'iframe';
    const headers = { ...request.headers };
    delete headers['proxy-connection'];
    if (page) delete headers['accept-encoding'];
    // Names under .test, reserved for tests, are this machine's, as the other
    // engines are told by their own settings.
    const host = target.hostname.endsWith('.test') ? '127.0.0.1' : target.hostname;
    const onward = http.request({ host, port: target.port || 80, method: request.method,
      path: target.pathname + target.search, headers }, (answer) => {
      if (page) state.pageStatus = answer.statusCode;
      const html = /^text\/html/.test(answer.headers['content-type'] || '');
      if (!page || !html || state.early.length === 0) {
        response.writeHead(answer.statusCode, answer.headers);
        answer.pipe(response);
        return;
      }
      const parts = [];
      answer.on('data', (part) => parts.push(part));
      answer.on('end', () => {
        const text = Buffer.concat(parts).toString('utf8');
        const early = `<script>window.__driverEarly = true;\n${state.early.join(';\n')}</script>`;
        const at = text.search(/<head[^>]*>/i);
        const changed = at < 0 ? early + text
          : text.slice(0, at) + text.slice(at).replace(/<head[^>]*>/i, (head) => head + early);
        const outHeaders = { ...answer.headers };
        delete outHeaders['content-length'];
        response.writeHead(answer.statusCode, outHeaders);
        response.end(changed);
      });
    });
    onward.on('error', () => response.destroy());
    request.pipe(onward);
  });
  // Offline, the proxy stops listening and drops its connections, so that
  // each request fails to connect, as with no network.
  const sockets = new Set();
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.once('close', () => sockets.delete(socket));
  });
  let port = 0;
  const listen = () => new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', reject);
      port = server.address().port;
      resolve();
    });
  });
  const proxy = {
    port: () => port,
    async setOffline(offline) {
      if (offline === state.offline) return;
      state.offline = offline;
      if (offline) {
        const closed = new Promise((resolve) => server.close(resolve));
        for (const socket of sockets) socket.destroy();
        await closed;
      } else {
        await listen();
      }
    },
    close: () => new Promise((resolve) => {
      for (const socket of sockets) socket.destroy();
      if (state.offline) resolve();
      else server.close(resolve);
    }),
  };
  await listen();
  return proxy;
}

// One WebDriver session, its commands one at a time (each names the window
// it is for: the session has one current window).
class Session {
  constructor(base) {
    this.base = base;
    this.id = null;
    this.queue = Promise.resolve();
    this.window = null;
  }

  async raw(method, route, body) {
    const address = this.id ? `${this.base}/session/${this.id}${route}` : `${this.base}${route}`;
    const answer = await fetch(address, { method, headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body) });
    const { value } = await answer.json();
    if (value && value.error) {
      const error = new Error(`WebDriver ${method} ${route}: ${value.error}: ${value.message}`);
      error.webdriver = value.error;
      throw error;
    }
    return value;
  }

  // A command for `window` (a handle, or null for any).
  send(window, method, route, body) {
    const run = async () => {
      if (window && window !== this.window) {
        await this.raw('POST', '/window', { handle: window });
        this.window = window;
      }
      return this.raw(method, route, body);
    };
    const result = this.queue.then(run, run);
    this.queue = result.catch(() => {});
    return result;
  }
}

// The viewport's PNG (base64) cropped in the page to a box in device pixels.
function cropInPage(shot, box) {
  return (async (base64, [x, y, width, height]) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const surface = document.createElement('canvas');
    surface.width = width;
    surface.height = height;
    surface.getContext('2d').drawImage(bitmap, x, y, width, height, 0, 0, width, height);
    return surface.toDataURL('image/png').slice('data:image/png;base64,'.length);
  })(shot, box);
}

class Tab {
  constructor(browser, handle) {
    this.browser = browser;
    this.handle = handle;
    this.errors = [];
    this.listeners = { console: [], pageerror: [] };
    this.size = null;
    this.keyboard = {
      press: (key) => this.keys([['keyDown', key], ['keyUp', key]]),
      down: (key) => this.keys([['keyDown', key]]),
      up: (key) => this.keys([['keyUp', key]]),
    };
    this.mouse = {
      click: (x, y) => this.send('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse',
        parameters: { pointerType: 'mouse' }, actions: [{ type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport' },
          { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }] }] }),
    };
  }

  send(method, route, body) {
    return this.browser.session.send(this.handle, method, route, body);
  }

  on(event, listener) {
    if (this.listeners[event]) this.listeners[event].push(listener);
    return this;
  }

  // The page's errors since the last call, handed to the listeners.
  takeErrors(kept) {
    for (const { type, text } of kept || []) {
      if (type === 'console') {
        for (const listener of this.listeners.console) listener({ type: () => 'error', text: () => text });
      } else {
        for (const listener of this.listeners.pageerror) listener(new Error(text));
      }
    }
  }

  // Runs `source` (a function's text) in the page with `args`; an async
  // function is waited for. Resolves to what it returns.
  async run(source, args) {
    const script = `const done = arguments[arguments.length - 1];
      const args = Array.prototype.slice.call(arguments, 0, -1);
      const errors = () => (window.__driverErrors ? window.__driverErrors.splice(0) : []);
      // As JSON, as puppeteer returns it: an object of the page's own (an
      // AudioContext) comes back as {}, where WebDriver finds it cyclic.
      const plain = (key, value) => (value !== null && typeof value === 'object' && !Array.isArray(value) &&
        Object.getPrototypeOf(value) !== Object.prototype && Object.getPrototypeOf(value) !== null ? {} : value);
      Promise.resolve().then(() => (${source}).apply(null, args))
        .then((value) => done({ json: value === undefined ? 'null' : JSON.stringify(value, plain), errors: errors() }),
              (error) => done({ thrown: String(error && error.stack ? error + '\\n' + error.stack : error), errors: errors() }));`;
    const answer = await this.send('POST', '/execute/async', { script, args });
    this.takeErrors(answer.errors);
    if (answer.thrown !== undefined) throw new Error(`in the page: ${answer.thrown}`);
    return answer.json === undefined ? undefined : JSON.parse(answer.json);
  }

  evaluate(fn, ...args) {
    return this.run(String(fn), args);
  }

  async waitForFunction(fn, options = {}, ...args) {
    const deadline = Date.now() + (options.timeout === undefined ? 30000 : options.timeout);
    for (;;) {
      const value = await this.run(String(fn), args);
      if (value) return value;
      if (Date.now() > deadline) throw new Error(`waiting for ${String(fn).slice(0, 120)}: timed out`);
      await sleep(50);
    }
  }

  $eval(selector, fn, ...args) {
    return this.run(`(selector, ...rest) => {
      const element = document.querySelector(selector);
      if (!element) throw new Error('no element ' + selector);
      return (${String(fn)})(element, ...rest);
    }`, [selector, ...args]);
  }

  $$eval(selector, fn, ...args) {
    return this.run(`(selector, ...rest) => (${String(fn)})([...document.querySelectorAll(selector)], ...rest)`,
      [selector, ...args]);
  }

  async $(selector) {
    const found = await this.run('(s) => document.querySelector(s) !== null', [selector]);
    if (!found) return null;
    const tab = this;
    return {
      async boundingBox() {
        return tab.$eval(selector, (element) => {
          const r = element.getBoundingClientRect();
          return { x: r.left, y: r.top, width: r.width, height: r.height };
        });
      },
      // The viewport's shot cropped to the element, brought into view first.
      async screenshot(options = {}) {
        const box = await tab.$eval(selector, (element) => {
          const r0 = element.getBoundingClientRect();
          if (r0.left < 0 || r0.top < 0 || r0.right > innerWidth || r0.bottom > innerHeight) {
            element.scrollIntoView({ block: 'nearest', inline: 'nearest' });
          }
          const r = element.getBoundingClientRect();
          const ratio = window.devicePixelRatio;
          const left = Math.max(0, r.left);
          const top = Math.max(0, r.top);
          return [left, top, Math.min(r.right, innerWidth) - left, Math.min(r.bottom, innerHeight) - top]
            .map((value) => Math.round(value * ratio));
        });
        const shot = await tab.send('GET', '/screenshot');
        const cropped = await tab.run(String(cropInPage), [shot, box]);
        if (options.path) fs.writeFileSync(options.path, Buffer.from(cropped, 'base64'));
        return options.encoding === 'base64' ? cropped : Buffer.from(cropped, 'base64');
      },
    };
  }

  async screenshot(options = {}) {
    const shot = await this.send('GET', '/screenshot');
    if (options.path) fs.writeFileSync(options.path, Buffer.from(shot, 'base64'));
    return options.encoding === 'base64' ? shot : Buffer.from(shot, 'base64');
  }

  // The window made so that its page is width x height CSS px.
  async setViewport({ width, height, deviceScaleFactor = 1 }) {
    if (deviceScaleFactor !== 1) throw new Error("WebKit's driver cannot set a device pixel ratio");
    let outer = [width, height];
    for (let tries = 0; tries < 5; tries += 1) {
      await this.send('POST', '/window/rect', { x: 0, y: 0, width: outer[0], height: outer[1] });
      const inner = await this.run('() => [window.innerWidth, window.innerHeight]', []);
      if (inner[0] === width && inner[1] === height) break;
      outer = [outer[0] + width - inner[0], outer[1] + height - inner[1]];
    }
    this.size = { width, height };
  }

  viewport() {
    return this.size;
  }

  // For every tab of this browser: the proxy cannot tell them apart.
  evaluateOnNewDocument(fn, ...args) {
    this.browser.addEarly(`(${String(fn)}).apply(null, ${JSON.stringify(args)})`);
  }

  // A page that came past the proxy (from the worker's cache) gets its early
  // scripts now.
  async afterNavigation() {
    const early = await this.run('() => window.__driverEarly === true', []);
    if (!early && this.browser.state.early.length > 0) {
      await this.run(`() => { window.__driverEarly = true; ${this.browser.state.early.join(';\n')}; }`, []);
    }
  }

  // Resolves to the page's answer as the proxy saw it.
  async goto(url) {
    this.browser.state.pageStatus = null;
    await this.send('POST', '/url', { url });
    const status = this.browser.state.pageStatus;
    await this.afterNavigation();
    return { status: () => status };
  }

  async reload() {
    await this.send('POST', '/refresh', {});
    await this.afterNavigation();
  }

  async title() {
    return this.send('GET', '/title');
  }

  // For the whole browser (one proxy), until this tab goes back online or closes.
  async setOfflineMode(offline) {
    this.offline = offline;
    await this.browser.proxy.setOffline(offline);
  }

  // The tabs behind it are hidden, as a browser hides tabs behind the one in
  // front: under Xvfb, with no window manager, MiniBrowser gives a window its
  // focus back only once the windows above it are gone.
  async bringToFront() {
    for (const other of this.browser.tabs) {
      if (other !== this) await other.send('POST', '/window/minimize', {});
    }
    await this.send('GET', '/window');
    await this.waitForFunction(() => document.hasFocus(), { timeout: 10000 });
  }

  async click(selector) {
    const element = await this.send('POST', '/element', { using: 'css selector', value: selector });
    const id = Object.values(element)[0];
    await this.send('POST', `/element/${id}/click`, {});
  }

  async keys(steps) {
    const actions = steps.map(([type, key]) => ({ type, value: keyValue(key) }));
    await this.send('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions: actions }] });
  }

  // The last window is kept, blank, for the next tab: WebDriver ends the
  // session with it.
  async close() {
    if (this.offline) await this.setOfflineMode(false);
    this.browser.tabs.delete(this);
    if (this.browser.tabs.size === 0) {
      await this.send('POST', '/url', { url: 'about:blank' });
      this.browser.firstWindow = this.handle;
      return;
    }
    await this.send('DELETE', '/window');
    this.browser.session.window = null;
  }
}

// Starts MiniBrowser under WebKitWebDriver in an X server of its own, with a
// fresh profile (its HOME and XDG folders) and a private sound server.
async function launchWebKit(options = {}, helpers) {
  const { startSoundServer } = helpers;
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vardomine-webkit-'));
  const started = [];
  const state = { offline: false, early: [], pageStatus: null };
  let proxy = null;
  let sound = null;
  let session = null;
  let made = null;
  let driver = null;
  let closed = false;
  const stop = async () => {
    closed = true;
    if (session && session.id) {
      await session.raw('DELETE', '').catch(() => {});
    }
    if (driver) await stopGroup(driver.pid);
    for (const child of started.reverse()) await stopChild(child);
    if (proxy) await proxy.close();
    if (sound) sound.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  };
  try {
    sound = await startSoundServer();
    const x = await startXServer(folder);
    started.push(x.child);
    proxy = await startProxy(state);
    const home = path.join(folder, 'home');
    fs.mkdirSync(home);
    const env = { ...process.env, ...sound.env, DISPLAY: x.display, HOME: home,
      XDG_CONFIG_HOME: path.join(home, 'config'), XDG_DATA_HOME: path.join(home, 'data'),
      XDG_CACHE_HOME: path.join(home, 'cache'), XDG_RUNTIME_DIR: home, NO_AT_BRIDGE: '1',
      GIO_USE_VFS: 'local', GSETTINGS_BACKEND: 'memory' };
    const port = await freePort();
    const log = fs.openSync(path.join(folder, 'driver.log'), 'w');
    // A process group of its own, so that everything it starts ends with it.
    driver = childProcess.spawn(driverPath, [`--port=${port}`], { env, stdio: ['ignore', log, log], detached: true });
    fs.closeSync(log);
    session = new Session(`http://127.0.0.1:${port}`);
    for (let tries = 0; ; tries += 1) {
      try {
        const status = await session.raw('GET', '/status');
        if (status && status.ready) break;
      } catch (error) {
        // not listening yet
      }
      if (tries === 300 || driver.exitCode !== null) {
        throw new Error(`WebKitWebDriver did not start: ${fs.readFileSync(path.join(folder, 'driver.log'), 'utf8')}`);
      }
      await sleep(100);
    }
    made = await session.raw('POST', '/session', { capabilities: { alwaysMatch: {
      browserName: 'MiniBrowser',
      proxy: { proxyType: 'manual', httpProxy: `127.0.0.1:${proxy.port()}` },
      'webkitgtk:browserOptions': { binary: miniBrowserPath, args: ['--automation', ...(options.args || [])] },
    } } });
    session.id = made.sessionId;
    session.window = await session.raw('GET', '/window');
  } catch (error) {
    await stop();
    throw error;
  }
  process.once('exit', () => {
    if (closed) return;
    try {
      process.kill(-driver.pid, 'SIGKILL');
    } catch (error) {
      // ended already
    }
    for (const child of started) if (child.exitCode === null) child.kill('SIGKILL');
    fs.rmSync(folder, { recursive: true, force: true });
  });
  const browser = {
    session,
    state,
    proxy,
    tabs: new Set(),
    soundServerPid: sound.pid,
    process: () => driver,
    firstWindow: session.window,
    addEarly(source) {
      if (state.early.length === 0) state.early.push(`(${String(keepErrors)})()`);
      if (!state.early.includes(source)) state.early.push(source);
    },
    async newPage() {
      let handle;
      if (browser.firstWindow) {
        handle = browser.firstWindow;
        browser.firstWindow = null;
      } else {
        handle = (await session.send(null, 'POST', '/window/new', { type: 'window' })).handle;
      }
      const tab = new Tab(browser, handle);
      browser.tabs.add(tab);
      return tab;
    },
    async version() {
      return `MiniBrowser, WebKitGTK ${made.capabilities.browserVersion}`;
    },
    close: stop,
  };
  return browser;
}

module.exports = { launchWebKit, miniBrowserPath, driverPath };
