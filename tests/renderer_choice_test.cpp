// The SDL back end's renderer rule on made-up machines (none here has a GPU),
// and the render node looked for in a /dev of the test's own making.
#include "platform/sdl/renderer_choice.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#if defined(__linux__)
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>
#endif

namespace {

struct RuleCase {
  const char* name;
  renderer_choice::Machine machine;
  bool software;
};

TEST(RendererChoice, SoftwareOnlyWhereOpenGLWouldBeASoftwareRasteriser) {
  const RuleCase cases[] = {
      {"AGpuRenderNodeKeepsTheAcceleratedRenderer", {nullptr, nullptr, nullptr, true}, false},
      {"NoRenderNodeMeansMesaInSoftware", {nullptr, nullptr, nullptr, false}, true},
      {"MesaToldToRenderInSoftware", {nullptr, "1", nullptr, true}, true},
      {"MesaToldSoInWords", {nullptr, "true", nullptr, true}, true},
      {"MesaToldNotTo", {nullptr, "0", nullptr, true}, false},
      {"AnEmptySwitchSaysNothing", {nullptr, "", nullptr, true}, false},
      {"GalliumOnLlvmpipe", {nullptr, nullptr, "llvmpipe", true}, true},
      {"GalliumOnSoftpipe", {nullptr, nullptr, "softpipe", true}, true},
      {"GalliumOnSwrast", {nullptr, nullptr, "swrast", true}, true},
      {"GalliumOnAGpuDriver", {nullptr, nullptr, "radeonsi", true}, false},
      {"ThePlayersRendererWinsOverNoRenderNode", {"opengl", nullptr, nullptr, false}, false},
      {"ThePlayersRendererWinsOverMesaInSoftware", {"opengles2", "1", "llvmpipe", false}, false},
      {"AnEmptyRendererChoiceIsNoChoice", {"", nullptr, nullptr, false}, true},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(renderer_choice::PresentsInSoftware(c.machine), c.software);
  }
}

#if defined(__linux__)
// What the rule is given comes from the environment the game was started in.
TEST(RendererChoice, LooksAtTheEnvironment) {
  setenv("SDL_RENDER_DRIVER", "opengl", 1);
  setenv("LIBGL_ALWAYS_SOFTWARE", "yes", 1);
  setenv("GALLIUM_DRIVER", "softpipe", 1);
  const renderer_choice::Machine machine = renderer_choice::ThisMachine();
  unsetenv("SDL_RENDER_DRIVER");
  unsetenv("LIBGL_ALWAYS_SOFTWARE");
  unsetenv("GALLIUM_DRIVER");
  ASSERT_NE(machine.renderDriver, nullptr);
  ASSERT_NE(machine.libglAlwaysSoftware, nullptr);
  ASSERT_NE(machine.galliumDriver, nullptr);
  EXPECT_STREQ(machine.renderDriver, "opengl");
  EXPECT_STREQ(machine.libglAlwaysSoftware, "yes");
  EXPECT_STREQ(machine.galliumDriver, "softpipe");
}

// What a case of /dev/dri holds; null names end the list.
struct DriCase {
  const char* name;
  bool folder;           // /dev/dri exists
  const char* files[3];  // what it holds
  bool renderNode;       // what the machine shows
};

constexpr int kNoPrivateDev = 3;

// In a child with a /dev of its own: an empty tmpfs in a private mount
// namespace (inside a user namespace of its own when not root), set up as the
// case says. Exits 1 when the machine shows a render node, 0 when not.
[[noreturn]] void ShowRenderNodeWithDev(const DriCase& c) {
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  auto put = [](const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY);
    const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0) close(fd);
    return written;
  };
  if (unshare(CLONE_NEWNS) != 0) {
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !put("/proc/self/setgroups", "deny") ||
        !put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
      _exit(kNoPrivateDev);
    }
  }
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("tmpfs", "/dev", "tmpfs", 0, nullptr) != 0) {
    _exit(kNoPrivateDev);
  }
  if (c.folder && mkdir("/dev/dri", 0755) != 0) _exit(kNoPrivateDev);
  for (const char* file : c.files) {
    if (file == nullptr) break;
    const int fd = open(("/dev/dri/" + std::string(file)).c_str(), O_CREAT | O_WRONLY, 0644);
    if (fd < 0) _exit(kNoPrivateDev);
    close(fd);
  }
  _exit(renderer_choice::ThisMachine().gpuRenderNode ? 1 : 0);
}

// The render node is looked for in the machine's own /dev/dri.
TEST(RendererChoice, ShowsARenderNodeOnlyWhereDevDriHoldsOne) {
  const DriCase cases[] = {
      {"ACardAndItsRenderNode", true, {"card0", "renderD128", nullptr}, true},
      {"ARenderNodeAlone", true, {"renderD129", nullptr, nullptr}, true},
      {"ACardWithoutARenderNode", true, {"card0", nullptr, nullptr}, false},
      {"AnEmptyDevDri", true, {nullptr, nullptr, nullptr}, false},
      {"NoDevDri", false, {nullptr, nullptr, nullptr}, false},
  };
  for (const DriCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) ShowRenderNodeWithDev(c);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == kNoPrivateDev) GTEST_SKIP() << "no private /dev can be made here";
    EXPECT_EQ(WEXITSTATUS(status), c.renderNode ? 1 : 0);
  }
}
#endif

}  // namespace
