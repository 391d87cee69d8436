#pragma once
// What differs between Windows and Linux: the start language, the system appearance and the
// open-file dialog. Plain C++; no Qt in these headers.

#include <platform/appearance.h>
#include <platform/open_file_dialog.h>
#include <platform/start_language.h>
