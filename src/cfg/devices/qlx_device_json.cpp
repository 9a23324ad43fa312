// A meter's entry in "devices.json".
#include "data/qlx_device.h"

#include <optional>
#include <stdexcept>

namespace {
// A present key must have its type; null counts as the wrong type.
template <class T, class Check> T readKey(const ojson &entry, const char *key, T fallback, Check isType)
{
    auto it = entry.find(key);
    if (it == entry.end())
        return fallback;
    if (!isType(*it))
        throw std::runtime_error(std::string("devices.json: wrong type for \"") + key + "\"");
    return it->template get<T>();
}
} // namespace

std::unique_ptr<QLXDevice> QLXDevice::loadJson(const ojson &entry)
{
    if (!entry.is_object())
        throw std::runtime_error("devices.json: a meter entry is not an object");
    auto isString = [](const ojson &v) { return v.is_string(); };
    auto isBool = [](const ojson &v) { return v.is_boolean(); };
    // Every integer names the one model and the one way to connect, however
    // large: one beyond what the field holds costs nothing but itself.
    auto readInt = [&](const char *key) {
        const ojson value = readKey<ojson>(entry, key, ojson(0), qlxjson::isInteger);
        const std::optional<int> i = asT<int>(value);
        if (!i)
            qlxlog::warning(QStringLiteral("devices.json: \"%1\" %2 does not fit, default taken")
                                .arg(QString::fromLatin1(key), qlxjson::toQString(value.dump())));
        return i.value_or(0);
    };
    const int model = readInt("deviceModel");
    const std::string sn = readKey<std::string>(entry, "sn", "", isString);
    const int method = readInt("deviceConnectMethod");
    const std::string ip = readKey<std::string>(entry, "ip", "", isString);
    const std::string name = readKey<std::string>(entry, "name", "", isString);
    const bool enable = readKey<bool>(entry, "enable", true, isBool);
    const std::string description = readKey<std::string>(entry, "description", "", isString);
    auto device = std::make_unique<QLXDevice>(intToDeviceModel(model), qlxjson::toQString(sn),
                                              intToConnectMethod(method), enable);
    device->name.set(qlxjson::toQString(name));
    device->ip.set(qlxjson::toQString(ip));
    device->description.set(qlxjson::toQString(description));
    device->enable.set(enable);
    return device;
}
