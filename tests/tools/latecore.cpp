// Preloaded into a client process by the tests of a slow start: the SIP core
// is made late, as on a busy machine. Making it (the library call the
// engine's thread makes first) waits VAVEZIZ_TEST_CORE_DELAY_MS, or until the
// file VAVEZIZ_TEST_CORE_GATE exists (a test opens the gate once it has done
// what must happen before the core), before it goes on, inside the call, as
// a library stuck on a look-up would.

#include <linphone/api/c-factory.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

namespace {
void pause(long ms)
{
    timespec left{ms / 1000, (ms % 1000) * 1000000};
    while (nanosleep(&left, &left) != 0) {
    }
}
} // namespace

extern "C" LinphoneCore* linphone_factory_create_core_3(const LinphoneFactory* factory, const char* configPath,
                                                         const char* factoryConfigPath, void* systemContext)
{
    using Make = LinphoneCore* (*)(const LinphoneFactory*, const char*, const char*, void*);
    static const auto make = reinterpret_cast<Make>(dlsym(RTLD_NEXT, "linphone_factory_create_core_3"));
    if (const char* delay = std::getenv("VAVEZIZ_TEST_CORE_DELAY_MS"))
        pause(std::strtol(delay, nullptr, 10));
    if (const char* gate = std::getenv("VAVEZIZ_TEST_CORE_GATE")) {
        // Bounded, so a test that fails before opening it leaves no process
        // waiting for ever.
        for (int waited = 0; access(gate, F_OK) != 0 && waited < 60000; waited += 10)
            pause(10);
    }
    return make(factory, configPath, factoryConfigPath, systemContext);
}
