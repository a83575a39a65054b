/*
 * Makes the uniformly styled labels of the card bubbles and turns a picture name carried by a
 * message into an app picture, after checking its characters.
 */
#include "app/chat/ChatCardViews.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "app/chat/ChatCard.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

std::shared_ptr<ui::Label> ChatCardViews::label(const ui::Rect& frame, double fontSize, const ui::Color& color,
                                                const std::string& identifier, ui::TextAlignment alignment) {
    auto label = ui::Label::create(frame);
    label->setFont(ui::Font::systemFont(fontSize));
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    label->setBackgroundColor(ui::Color::clear());
    label->setAccessibilityIdentifier(identifier);
    return label;
}

std::shared_ptr<ui::Image> ChatCardViews::placeholder(const base::Json& ext) {
    const base::Json* name = base::objectForKeyNotNull(ext, ChatCard::kImageNameKey);
    if (!name || !name->is_string()) return nullptr;
    const std::string& text = name->get_ref<const std::string&>();
    const bool plain = !text.empty() && text.size() <= 128 && text.front() != '.' &&
                       std::all_of(text.begin(), text.end(), [](char c) {
                           // isalnum() is undefined for negative values, which a plain char can
                           // hold for bytes of non-ASCII text.
                           const unsigned char u = static_cast<unsigned char>(c);
                           return std::isalnum(u) || c == '_' || c == '-' || c == '.' || c == '@';
                       });
    return plain ? ui::Image::named(text) : nullptr;
}
