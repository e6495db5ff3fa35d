#include "production/LinkInStep.h"

#include "device/CVendorDevice.h"

void BringLinkInStep(CVendorDevice& device)
{
    // A chip that does not answer it leaves the commands as they were; a
    // retried write is read back all the same.
    device.Synchronise();
}
