// The "caller" header of an incoming INVITE: anyone who can call the client
// chooses its bytes.

#include "fuzzenv.h"

#include "sip/linphonesetup.h"
#include "sip/sipphone.h"

#include <QDir>

#include <linphone/core.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzEnv::start();
    static LinphoneCore* core = [] {
        const QString dir = qEnvironmentVariable("XDG_DATA_HOME") + "/linphone";
        QDir().mkpath(dir);
        linphone_logging_service_set_log_level(linphone_logging_service_get(), LinphoneLogLevelFatal);
        LinphoneSetup::prepareFactory(dir);
        return linphone_factory_create_core_3(linphone_factory_get(), nullptr, nullptr, nullptr);
    }();
    static SipPhone* phone = [] {
        SipPhone::Environment env;
        env.dataDir = qEnvironmentVariable("XDG_DATA_HOME") + "/engine";
        SipPhone::setEnvironment(env);
        return SipPhone::instance();
    }();
    // A header value is a C string: the library keeps what comes before a NUL.
    const std::string header(reinterpret_cast<const char*>(data), size);
    LinphoneCallParams* params = linphone_core_create_call_params(core, nullptr);
    linphone_call_params_add_custom_header(params, "caller", header.c_str());
    if (phone)
        phone->get_caller_params_data(params);
    linphone_call_params_unref(params);
    return 0;
}
