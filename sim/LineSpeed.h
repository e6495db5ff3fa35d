#pragma once

// The speed the tool set on the slave side, read through the master
// descriptor (a pseudo-terminal's master reports its slave's settings).
// 0 when it cannot be read.
unsigned ReadLineSpeed(int masterFd);
