// The Japanese texts are written as escaped code page 932 bytes, so that the
// file compiles the same with every compiler; the UTF-8 spelling stands beside
// each, and a test checks the two agree.
#include "game/texts.h"

const char kTitleName[] = "- VARDOMINE -";
// "Zキーでジャンプ"
const char kTitleJump[] = "\x5a\x83\x4c\x81\x5b\x82\xc5\x83\x57\x83\x83\x83\x93\x83\x76";
// "地上で上キーで月を見上げる"
const char kTitleLookUp[] =
    "\x92\x6e\x8f\xe3\x82\xc5\x8f\xe3\x83\x4c\x81\x5b\x82\xc5\x8c\x8e\x82\xf0\x8c\xa9\x8f\xe3\x82\xb0\x82\xe9";
// "見上げ中は他の操作は無効"
const char kTitleLookUpOnly[] =
    "\x8c\xa9\x8f\xe3\x82\xb0\x92\x86\x82\xcd\x91\xbc\x82\xcc\x91\x80\x8d\xec\x82\xcd\x96\xb3\x8c\xf8";
// "合計90秒月を見ればクリア"
const char kTitleGoal[] =
    "\x8d\x87\x8c\x76\x39\x30\x95\x62\x8c\x8e\x82\xf0\x8c\xa9\x82\xea\x82\xce\x83\x4e\x83\x8a\x83\x41";
// "SCORE ATTACK : 死ぬまで続きます"
const char kTitleScoreAttack[] = "SCORE ATTACK : \x8e\x80\x82\xca\x82\xdc\x82\xc5\x91\xb1\x82\xab\x82\xdc\x82\xb7";
const char kTitlePressSpace[] = "Press Space Key";
const char kClearTheEnd[] = "THE END";
const char kClearCongratulations[] = "Congratulations!";
const char kPressEscToExit[] = "Press ESC to Exit";
const char kGameOver[] = "GAME OVER";
const char kTimeFormat[] = "TIME : %d.%d";
