/*
 * Both outputs get known values, so a function that writes neither yields zeros.
 */
#include "CallDataSource.h"

int32_t callDataSourceFromC(GetZBButtonStatusFunc function, uint32_t* buttonStatus,
                            uint32_t* usbLocationID) {
    *buttonStatus = PERCH_BUTTON_NONE;
    *usbLocationID = 0;
    return function(buttonStatus, usbLocationID);
}
