// The scale component: the serial port it reads. The scale operations add the
// reading itself; nothing here talks to a device.
#include "bal/ACBrBAL.h"
