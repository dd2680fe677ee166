// The adapter's two line speeds: its AT commands' and the upload's.
#pragma once

constexpr unsigned CommandSpeed = 38400;
constexpr unsigned UploadSpeed = 115200;
