// Windows asks a program to end through its windows (WM_ENDSESSION), which a
// message box's own loop answers: nothing to add.
#include "platform/system/box_ends_when_asked.h"

void ShowBoxEndingWhenAsked(void (*show)(void* context), void* context) { show(context); }
