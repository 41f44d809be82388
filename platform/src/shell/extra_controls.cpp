// The shell's extra control classes (see SHInitExtraControls in shell.h).
#include "platform/shell.h"

BOOL SHInitExtraControls() { return TRUE; }
