// Preloaded into a client process by the tests of a slow start: the SIP core
// is made late, as on a busy machine. Making it (the library call the
// engine's thread makes first) waits VAVEZIZ_TEST_CORE_DELAY_MS before it
// goes on, inside the call, as a library stuck on a look-up would.

#include <linphone/api/c-factory.h>

#include <dlfcn.h>

#include <cstdlib>
#include <ctime>

extern "C" LinphoneCore* linphone_factory_create_core_3(const LinphoneFactory* factory, const char* configPath,
                                                         const char* factoryConfigPath, void* systemContext)
{
    using Make = LinphoneCore* (*)(const LinphoneFactory*, const char*, const char*, void*);
    static const auto make = reinterpret_cast<Make>(dlsym(RTLD_NEXT, "linphone_factory_create_core_3"));
    if (const char* delay = std::getenv("VAVEZIZ_TEST_CORE_DELAY_MS")) {
        const long ms = std::strtol(delay, nullptr, 10);
        timespec left{ms / 1000, (ms % 1000) * 1000000};
        while (nanosleep(&left, &left) != 0) {
        }
    }
    return make(factory, configPath, factoryConfigPath, systemContext);
}
