// The commented example registry file that the package installs for administrators.
#include "registry.h"

#include <gtest/gtest.h>

using namespace quelvar;

// Its comments, which quote backslashes and a server entry, must not hide or change the value.
TEST(ExampleRegistry, NamesTheInstallationDirectory)
{
    qputenv("QUELVAR_REGISTRY", QUELVAR_EXAMPLE_REGISTRY);
    const auto key = RegistryKey::open(
        RegistryKey::Root::LocalMachine, QStringLiteral("\\Software\\Dravon\\Quelvar2011"));
    const std::optional<QString> directory
        = key ? key->readString(QStringLiteral("Directorio")) : std::nullopt;
    qunsetenv("QUELVAR_REGISTRY");
    ASSERT_TRUE(key);
    EXPECT_EQ(directory, QStringLiteral("/srv/quelvar"));
}
