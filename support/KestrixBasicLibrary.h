#pragma once

// Small stateless helpers used everywhere, one header per topic; this one
// takes them all in:
//   support/TextHelpers.h   text and list routines, strict number parsing
//   support/IniFiles.h      settings (INI) access, one key per call
//   support/FileLines.h     reading text files line by line
//   support/FileHelpers.h   writing whole files, file masks, folders
//   support/FileRetry.h     the retry policy of the file routines
//   support/MessagePump.h   waiting with the user interface kept alive
// The file dialogs are in support/ui/KestrixDialogs.h, beside the windows.

#include "support/FileHelpers.h"
#include "support/FileLines.h"
#include "support/FileRetry.h"
#include "support/IniFiles.h"
#include "support/MessagePump.h"
#include "support/TextHelpers.h"
