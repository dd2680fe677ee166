// Resource and control ids, shared by the .rc and the code.
#pragma once

#define IDD_MAIN 106
#define IDD_UPLOAD 107
#define IDI_APP 151

#define IDC_VERSION_UP 1003
#define IDC_QUIT 1004
#define IDC_STATUS 1010
#define IDC_PORT_LIST 1017

#define IDC_PART_BAR 1022
#define IDC_BYTE_COUNTER 1026
#define IDC_OVERALL_BAR 1031
#define IDC_UPLOAD_STATUS 1033

#define ID_UPLOAD_TIMER 32767

// String ids 1..6 name the six firmware resources, in sending order.
#define IDS_IMAGE_FIRST 1
