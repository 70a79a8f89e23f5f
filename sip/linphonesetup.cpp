#include "sip/linphonesetup.h"

#include <QDir>
#include <QFile>

#include <linphone/factory.h>

namespace LinphoneSetup {

bool prepareFactory(const QString& dir)
{
    const QString plugins = dir + "/plugins";
    const bool made = QDir().mkpath(plugins);
    if (made)
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    LinphoneFactory* factory = linphone_factory_get();
    // Debian's plugin folder holds a Qt 5 plugin; loading it into a Qt 6
    // process aborts it. Our folder holds none.
    linphone_factory_set_msplugins_dir(factory, QFile::encodeName(plugins).constData());
    // The library appends file names to these folders without a separator.
    const QByteArray folder = QFile::encodeName(dir + "/");
    linphone_factory_set_data_dir(factory, folder.constData());
    linphone_factory_set_config_dir(factory, folder.constData());
    linphone_factory_set_download_dir(factory, folder.constData());
    return made;
}

} // namespace LinphoneSetup
