#include "tablefile/DeviceNames.h"

// Every name is a file's name here.
bool SystemReservesDeviceNames()
{
    return false;
}
