// What the Linux program hears of its upload view: called on the UI thread after each
// redraw, with what the view now shows. The program provides it (its --json records).
#pragma once

#include "upload_view.h"

void NoteUploadView(const UploadViewRecord& view);
