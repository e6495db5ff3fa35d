/*
 * Tells the shared code that Windows keeps names for devices.
 */
#include "tablefile/DeviceNames.h"

bool SystemReservesDeviceNames()
{
    return true;
}
