// Every text the game shows, as the code page 932 bytes that DrawTextAt draws.
#pragma once

extern const char kTitleName[];
extern const char kTitleJump[];
extern const char kTitleLookUp[];
extern const char kTitleLookUpOnly[];
extern const char kTitleGoal[];
extern const char kTitleScoreAttack[];
extern const char kTitlePressSpace[];
extern const char kClearTheEnd[];
extern const char kClearCongratulations[];
extern const char kPressEscToExit[];
extern const char kGameOver[];
extern const char kTimeFormat[];
