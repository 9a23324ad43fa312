// A meter's entry in "devices.json".
#include "data/qlx_device.h"

#include <climits>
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
    // An integer the field cannot hold counts as the wrong type.
    auto isInt = [](const ojson &v) {
        if (v.is_number_unsigned())
            return v.get<unsigned long long>() <= (unsigned long long)INT_MAX;
        return v.is_number_integer() && v.get<long long>() >= INT_MIN && v.get<long long>() <= INT_MAX;
    };
    auto isString = [](const ojson &v) { return v.is_string(); };
    auto isBool = [](const ojson &v) { return v.is_boolean(); };
    const long long model = readKey<long long>(entry, "deviceModel", 0, isInt);
    const std::string sn = readKey<std::string>(entry, "sn", "", isString);
    const long long method = readKey<long long>(entry, "deviceConnectMethod", 0, isInt);
    const std::string ip = readKey<std::string>(entry, "ip", "", isString);
    const std::string name = readKey<std::string>(entry, "name", "", isString);
    const bool enable = readKey<bool>(entry, "enable", true, isBool);
    const std::string description = readKey<std::string>(entry, "description", "", isString);
    auto device = std::make_unique<QLXDevice>(intToDeviceModel(int(model)), qlxjson::toQString(sn),
                                              intToConnectMethod(int(method)), enable);
    device->name.set(qlxjson::toQString(name));
    device->ip.set(qlxjson::toQString(ip));
    device->description.set(qlxjson::toQString(description));
    device->enable.set(enable);
    return device;
}
