#pragma once

class CVendorDevice;

// Makes sure that no answer to an earlier command can still be taken for the
// next one: before a unit's first command and before every retry.
void BringLinkInStep(CVendorDevice& device);
