#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// Takes from the calling thread the capabilities with which root reads and
// writes files whatever their permission bits say, so that the bits stop it
// as they stop any other user, and gives them back at the end. Other users
// have none to give up. The capabilities stay permitted, so they can return.
class OrdinaryFileRights
{
public:
    OrdinaryFileRights()
    {
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct without[2] = { m_saved[0], m_saved[1] };
        for (int capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER })
            without[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
        m_changed = ::syscall(SYS_capset, &m_header, without) == 0;
    }
    ~OrdinaryFileRights()
    {
        if (m_changed)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    OrdinaryFileRights(const OrdinaryFileRights &) = delete;
    OrdinaryFileRights &operator=(const OrdinaryFileRights &) = delete;

private:
    __user_cap_header_struct m_header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct m_saved[2] {};
    bool m_changed = false;
};
