#include "platform/gplatform.h"

#include "platform/linux/glinuxplatform.h"

GPlatform::~GPlatform() = default;

GPlatform* thePlatform()
{
    static GLinuxPlatform platform;
    return &platform;
}
