#include "operator/StandardDescriptors.h"

#include <fcntl.h>
#include <io.h>

// Handles are not numbers that a later open reuses, as descriptors are; the C
// library's own descriptors 0 to 2 are, and those are the ones to fill.
void OpenMissingStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (_get_osfhandle(fd) != -1)
            continue;
        const int opened = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
        if (opened >= 0 && opened != fd) {
            _dup2(opened, fd);
            _close(opened);
        }
    }
}
