#pragma once
// Windows-1250 core text to and from QString, for the forms.
#include <QString>
#include <string>
#include <string_view>

namespace tarabuk {

QString toQString(std::string_view cp1250);
std::string fromQString(const QString& text);

}  // namespace tarabuk
