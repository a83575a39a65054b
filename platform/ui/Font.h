#pragma once

#include <string>

namespace ui {

// A font is a name and a size; measuring is done by TextMetrics, so fonts carry no glyph data.
class Font {
public:
    enum class Weight { Regular, Bold };

    Font() = default;

    static Font systemFont(double pointSize);
    static Font boldSystemFont(double pointSize);
    // A named face ("Helvetica-Bold", "PingFangSC-Medium", …). Names ending in a bold style are bold.
    static Font named(const std::string& name, double pointSize);

    const std::string& name() const { return name_; }
    double pointSize() const { return pointSize_; }
    Weight weight() const { return weight_; }
    bool isBold() const { return weight_ == Weight::Bold; }
    bool isSystem() const { return system_; }
    // Height of one line: the point size × 1.2, rounded to whole points.
    double lineHeight() const;
    Font withSize(double pointSize) const;

    friend bool operator==(const Font&, const Font&) = default;

private:
    Font(std::string name, double pointSize, Weight weight, bool system);

    std::string name_ = ".SystemFont";
    double pointSize_ = 17;
    Weight weight_ = Weight::Regular;
    bool system_ = true;
};

} // namespace ui
