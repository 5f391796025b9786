#pragma once
// The application shell: the window, the device, the message loop and the per-frame call-out.
#include "platform/device.h"

class CD3DApplication {
public:
    virtual ~CD3DApplication() = default;

    platform::BackBufferDesc back_buffer_desc;
};
