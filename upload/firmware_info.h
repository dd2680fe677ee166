// Whether this build embeds the stand-in image set that resources/firmware ships with,
// which is not the adapter's firmware. The build decides it from the images' digests
// and says it in the Linux program's --version and the Windows version resource.
#pragma once

bool FirmwareIsStandIn();
