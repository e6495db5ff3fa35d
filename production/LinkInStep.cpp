#include "production/LinkInStep.h"

#include "device/CVendorDevice.h"

void BringLinkInStep(CVendorDevice&)
{
    // The connection has no synchronising exchange of its own yet. Until it
    // has, a retried write is always read back, so a late answer to the failed
    // attempt cannot pass for the retry's.
}
