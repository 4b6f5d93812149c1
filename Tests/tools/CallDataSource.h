#pragma once

#include <PerchDataSource.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Calls a data source the way the agent does, from C: both values set to 0 first, then the
 * call. Compiled as C, so the public header is checked as a vendor's C compiler sees it. */
int32_t callDataSourceFromC(GetZBButtonStatusFunc function, uint32_t* buttonStatus,
                            uint32_t* usbLocationID);

#ifdef __cplusplus
}
#endif
