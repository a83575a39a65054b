#include "platform/sdk/im/MessageBodyCoding.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/base/Utf16Text.h"
#include "platform/sdk/im/JsonFields.h"

namespace sdk::im {

namespace {

base::Json attachmentJson(const Attachment& attachment, BodyFields fields) {
    base::Json json = {
        {"displayName", attachment.displayName},
        {"remotePath", attachment.remotePath},
        {"fileLength", attachment.fileLength},
    };
    if (fields == BodyFields::Stored) {
        json["localPath"] = attachment.localPath;
        json["downloadStatus"] = static_cast<int>(attachment.downloadStatus);
    }
    return json;
}

// The fields a body's JSON form may carry, and those of its attachments.
enum class BodyKey {
    Type, Text, Image, Thumbnail, Audio, Video, File, Width, Height, ThumbnailWidth, ThumbnailHeight, Duration,
    Latitude, Longitude, Address, Action, Count
};
constexpr const char* kBodyKeyNames[] = {
    "type",   "text",           "image",           "thumbnail", "audio",    "video",     "file",    "width",
    "height", "thumbnailWidth", "thumbnailHeight", "duration",  "latitude", "longitude", "address", "action"};
// The body fields whose value is an attachment: Image to File, in BodyKey order.
constexpr BodyKey kFirstAttachmentKey = BodyKey::Image;
constexpr int kAttachmentKeyCount = 5;
bool holdsAttachment(BodyKey key) {
    const int index = static_cast<int>(key) - static_cast<int>(kFirstAttachmentKey);
    return index >= 0 && index < kAttachmentKeyCount;
}

enum class AttachmentKey { DisplayName, RemotePath, FileLength, LocalPath, DownloadStatus, Count };
constexpr const char* kAttachmentKeyNames[] = {"displayName", "remotePath", "fileLength", "localPath", "downloadStatus"};

template <class Key, std::size_t N>
std::optional<Key> keyNamed(std::string_view name, const char* const (&names)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        if (name == names[i]) return static_cast<Key>(i);
    }
    return std::nullopt;
}

// A body read from any source of fields (a JSON value, or fields collected while a JSON text is read), so that every
// way in builds the same body: a source has read(key, into) with jsonfields' rules (a field of another kind keeps the
// default) and attachment(key), itself a source of the attachment's fields.
template <class Source>
void readEnumField(Source& source, AttachmentKey key, AttachmentDownloadStatus& into) {
    int raw = static_cast<int>(into);
    source.read(key, raw);
    if (raw >= 0 && raw < 4) into = static_cast<AttachmentDownloadStatus>(raw);
}

template <class Source>
Attachment attachmentFrom(Source&& source, BodyFields fields) {
    Attachment attachment;
    if (!source.present()) return attachment;
    source.read(AttachmentKey::DisplayName, attachment.displayName);
    source.read(AttachmentKey::RemotePath, attachment.remotePath);
    source.read(AttachmentKey::FileLength, attachment.fileLength);
    if (attachment.fileLength < 0) attachment.fileLength = 0;
    if (fields == BodyFields::Stored) {
        source.read(AttachmentKey::LocalPath, attachment.localPath);
        readEnumField(source, AttachmentKey::DownloadStatus, attachment.downloadStatus);
    } else if (!isFetchableUrl(attachment.remotePath)) {
        attachment.remotePath.clear();
    }
    return attachment;
}

template <class Source>
std::optional<MessageBody> bodyFrom(Source&& source, BodyFields fields) {
    std::string type;
    source.read(BodyKey::Type, type);
    if (type == "txt") {
        TextBody body;
        source.read(BodyKey::Text, body.text);
        return body;
    }
    if (type == "img") {
        ImageBody body{attachmentFrom(source.attachment(BodyKey::Image), fields),
                       attachmentFrom(source.attachment(BodyKey::Thumbnail), fields)};
        source.read(BodyKey::Width, body.width);
        source.read(BodyKey::Height, body.height);
        source.read(BodyKey::ThumbnailWidth, body.thumbnailWidth);
        source.read(BodyKey::ThumbnailHeight, body.thumbnailHeight);
        for (double* size : {&body.width, &body.height, &body.thumbnailWidth, &body.thumbnailHeight}) {
            *size = std::max(*size, 0.0);
        }
        return body;
    }
    if (type == "audio") {
        VoiceBody body{attachmentFrom(source.attachment(BodyKey::Audio), fields)};
        source.read(BodyKey::Duration, body.duration);
        body.duration = std::max(body.duration, 0);
        return body;
    }
    if (type == "video") {
        VideoBody body{attachmentFrom(source.attachment(BodyKey::Video), fields),
                       attachmentFrom(source.attachment(BodyKey::Thumbnail), fields)};
        source.read(BodyKey::Duration, body.duration);
        source.read(BodyKey::Width, body.width);
        source.read(BodyKey::Height, body.height);
        body.duration = std::max(body.duration, 0);
        body.width = std::max(body.width, 0.0);
        body.height = std::max(body.height, 0.0);
        return body;
    }
    if (type == "loc") {
        LocationBody body;
        source.read(BodyKey::Latitude, body.latitude);
        source.read(BodyKey::Longitude, body.longitude);
        source.read(BodyKey::Address, body.address);
        return body;
    }
    if (type == "file") return FileBody{attachmentFrom(source.attachment(BodyKey::File), fields)};
    if (type == "cmd") {
        CommandBody body;
        source.read(BodyKey::Action, body.action);
        return body;
    }
    return std::nullopt;
}

// Fields from a JSON value.
class JsonAttachmentSource {
public:
    explicit JsonAttachmentSource(const base::Json* json) : json_(json) {}
    bool present() const { return json_ != nullptr; }
    template <class T>
    void read(AttachmentKey key, T& into) const {
        jsonfields::read(*json_, kAttachmentKeyNames[static_cast<int>(key)], into);
    }

private:
    const base::Json* json_;
};

class JsonBodySource {
public:
    explicit JsonBodySource(const base::Json& json) : json_(json) {}
    template <class T>
    void read(BodyKey key, T& into) const {
        jsonfields::read(json_, kBodyKeyNames[static_cast<int>(key)], into);
    }
    JsonAttachmentSource attachment(BodyKey key) const {
        auto it = json_.find(kBodyKeyNames[static_cast<int>(key)]);
        return JsonAttachmentSource(it != json_.end() && it->is_object() ? &*it : nullptr);
    }

private:
    const base::Json& json_;
};

// One field as met in a JSON text: its kind and, for the kinds the readers take, its value. Read with the same rules
// as jsonfields' readers of a JSON value.
struct FieldValue {
    enum class Kind { String, Integer, Unsigned, Float, Object, Other };
    Kind kind = Kind::Other;
    std::string text;
    std::int64_t integer = 0;
    std::uint64_t unsignedInteger = 0;
    double number = 0;

    // Texts are taken, not copied: each field is read once.
    void read(std::string& into) {
        if (kind == Kind::String) into = std::move(text);
    }
    void read(double& into) const {
        double value = 0;
        switch (kind) {
        case Kind::Integer: value = static_cast<double>(integer); break;
        case Kind::Unsigned: value = static_cast<double>(unsignedInteger); break;
        case Kind::Float: value = number; break;
        default: return;
        }
        if (value == value && value <= std::numeric_limits<double>::max() &&
            value >= -std::numeric_limits<double>::max()) {
            into = value;
        }
    }
    void read(std::int64_t& into) const {
        if (kind == Kind::Integer) into = integer;
        if (kind == Kind::Unsigned &&
            unsignedInteger <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            into = static_cast<std::int64_t>(unsignedInteger);
        }
    }
    void read(int& into) const {
        std::int64_t wide = into;
        read(wide);
        if (wide >= std::numeric_limits<int>::min() && wide <= std::numeric_limits<int>::max()) {
            into = static_cast<int>(wide);
        }
    }
};

// The fields of one body in the order they came: a body's own (`attachment` none) and its attachments' (`attachment`
// the body field holding them). A field met twice counts with its last value, as in a parsed object; an attachment's
// fields are those after the last value of the field holding it, when that value is an object.
class CollectedBody {
public:
    struct Entry {
        std::optional<BodyKey> attachment;
        int key = 0;
        FieldValue value;
    };

    class Attachment {
    public:
        Attachment(CollectedBody& body, BodyKey holder, std::ptrdiff_t from)
            : body_(body), holder_(holder), from_(from) {}
        bool present() const { return from_ >= 0; }
        template <class T>
        void read(AttachmentKey key, T& into) const {
            if (FieldValue* value = body_.last(holder_, static_cast<int>(key), from_)) value->read(into);
        }

    private:
        CollectedBody& body_;
        BodyKey holder_;
        std::ptrdiff_t from_;
    };

    void clear() { entries_.clear(); }
    FieldValue& add(std::optional<BodyKey> attachment, int key) {
        entries_.push_back({attachment, key, {}});
        return entries_.back().value;
    }

    template <class T>
    void read(BodyKey key, T& into) {
        if (FieldValue* value = last(std::nullopt, static_cast<int>(key), 0)) value->read(into);
    }
    Attachment attachment(BodyKey key) {
        for (auto i = static_cast<std::ptrdiff_t>(entries_.size()) - 1; i >= 0; --i) {
            const Entry& entry = entries_[static_cast<std::size_t>(i)];
            if (!entry.attachment && entry.key == static_cast<int>(key)) {
                return Attachment(*this, key, entry.value.kind == FieldValue::Kind::Object ? i + 1 : -1);
            }
        }
        return Attachment(*this, key, -1);
    }

private:
    FieldValue* last(std::optional<BodyKey> attachment, int key, std::ptrdiff_t from) {
        for (auto i = static_cast<std::ptrdiff_t>(entries_.size()) - 1; i >= from; --i) {
            Entry& entry = entries_[static_cast<std::size_t>(i)];
            if (entry.attachment == attachment && entry.key == key) return &entry.value;
        }
        return nullptr;
    }

    std::vector<Entry> entries_;
};

// Reads a JSON text of bodies event by event (nlohmann's SAX interface), keeping only the fields bodies are made of
// and building each body as its object ends: what bodiesFromJson makes of the parsed value, without the value.
class BodiesReader {
public:
    explicit BodiesReader(BodyFields fields) : fields_(fields) {}

    std::vector<MessageBody>& bodies() { return bodies_; }

    bool null() {
        scalar(FieldValue::Kind::Other);
        return true;
    }
    bool boolean(bool) {
        scalar(FieldValue::Kind::Other);
        return true;
    }
    bool number_integer(std::int64_t value) {
        if (FieldValue* field = scalar(FieldValue::Kind::Integer)) field->integer = value;
        return true;
    }
    bool number_unsigned(std::uint64_t value) {
        if (FieldValue* field = scalar(FieldValue::Kind::Unsigned)) field->unsignedInteger = value;
        return true;
    }
    bool number_float(double value, const std::string&) {
        if (FieldValue* field = scalar(FieldValue::Kind::Float)) field->number = value;
        return true;
    }
    bool string(std::string& value) {
        if (FieldValue* field = scalar(FieldValue::Kind::String)) field->text = std::move(value);
        return true;
    }
    bool binary(base::Json::binary_t&) {
        scalar(FieldValue::Kind::Other);
        return true;
    }

    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(std::string& name) {
        if (skipDepth_ > 0) return true;
        if (level_ == Level::Body) {
            bodyKey_ = keyNamed<BodyKey>(name, kBodyKeyNames);
        } else if (level_ == Level::Attachment) {
            attachmentKey_ = keyNamed<AttachmentKey>(name, kAttachmentKeyNames);
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    // Where the reader is: before the value, in the array of bodies, in a body, in one of its attachments.
    enum class Level { Top, Bodies, Body, Attachment };

    // A value for the current key: the field it is kept in, when bodies are made of that key.
    FieldValue* scalar(FieldValue::Kind kind) {
        if (skipDepth_ > 0) return nullptr;
        FieldValue* field = nullptr;
        if (level_ == Level::Body && bodyKey_) {
            field = &body_.add(std::nullopt, static_cast<int>(*bodyKey_));
        } else if (level_ == Level::Attachment && attachmentKey_) {
            field = &body_.add(attachmentHolder_, static_cast<int>(*attachmentKey_));
        }
        if (field) field->kind = kind;
        return field;
    }

    bool open(bool object) {
        // The app's reader refuses texts nested deeper than this; so does this one.
        if (++depth_ > base::kMaxJsonDepth) return false;
        if (skipDepth_ > 0) {
            ++skipDepth_;
            return true;
        }
        switch (level_) {
        case Level::Top:
            if (!object) {
                level_ = Level::Bodies;
                return true;
            }
            break;
        case Level::Bodies:
            if (object) {
                level_ = Level::Body;
                body_.clear();
                bodyKey_.reset();
                return true;
            }
            break;
        case Level::Body:
            if (object && bodyKey_ && holdsAttachment(*bodyKey_)) {
                scalar(FieldValue::Kind::Object);
                attachmentHolder_ = *bodyKey_;
                attachmentKey_.reset();
                level_ = Level::Attachment;
                return true;
            }
            scalar(FieldValue::Kind::Other);
            break;
        case Level::Attachment: scalar(FieldValue::Kind::Other); break;
        }
        // Anything else is passed over whole.
        skipDepth_ = 1;
        return true;
    }

    bool close() {
        --depth_;
        if (skipDepth_ > 0) {
            --skipDepth_;
            return true;
        }
        switch (level_) {
        case Level::Attachment: level_ = Level::Body; break;
        case Level::Body:
            if (auto body = bodyFrom(body_, fields_)) bodies_.push_back(std::move(*body));
            level_ = Level::Bodies;
            break;
        case Level::Bodies:
        case Level::Top: level_ = Level::Top; break;
        }
        return true;
    }

    BodyFields fields_;
    Level level_ = Level::Top;
    std::size_t depth_ = 0;
    int skipDepth_ = 0;
    CollectedBody body_;
    std::optional<BodyKey> bodyKey_;
    std::optional<AttachmentKey> attachmentKey_;
    BodyKey attachmentHolder_ = kFirstAttachmentKey;
    std::vector<MessageBody> bodies_;
};

} // namespace

bool isFetchableUrl(const std::string& url) {
    for (const char* scheme : {"http://", "https://"}) {
        const std::string prefix = scheme;
        if (url.size() > prefix.size() && url.compare(0, prefix.size(), prefix) == 0 && url[prefix.size()] != '/') {
            return true;
        }
    }
    return false;
}

base::Json bodyToJson(const MessageBody& body, BodyFields fields) {
    return std::visit(
        [fields](const auto& value) -> base::Json {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, TextBody>) {
                return {{"type", "txt"}, {"text", value.text}};
            } else if constexpr (std::is_same_v<T, ImageBody>) {
                return {{"type", "img"}, {"image", attachmentJson(value.image, fields)},
                        {"thumbnail", attachmentJson(value.thumbnail, fields)}, {"width", value.width},
                        {"height", value.height}, {"thumbnailWidth", value.thumbnailWidth},
                        {"thumbnailHeight", value.thumbnailHeight}};
            } else if constexpr (std::is_same_v<T, VoiceBody>) {
                return {{"type", "audio"}, {"audio", attachmentJson(value.audio, fields)},
                        {"duration", value.duration}};
            } else if constexpr (std::is_same_v<T, VideoBody>) {
                return {{"type", "video"}, {"video", attachmentJson(value.video, fields)},
                        {"thumbnail", attachmentJson(value.thumbnail, fields)}, {"duration", value.duration},
                        {"width", value.width}, {"height", value.height}};
            } else if constexpr (std::is_same_v<T, LocationBody>) {
                return {{"type", "loc"}, {"latitude", value.latitude}, {"longitude", value.longitude},
                        {"address", value.address}};
            } else if constexpr (std::is_same_v<T, FileBody>) {
                return {{"type", "file"}, {"file", attachmentJson(value.file, fields)}};
            } else {
                return {{"type", "cmd"}, {"action", value.action}};
            }
        },
        body);
}

std::optional<MessageBody> bodyFromJson(const base::Json& json, BodyFields fields) {
    if (!json.is_object()) return std::nullopt;
    return bodyFrom(JsonBodySource(json), fields);
}

base::Json bodiesToJson(const std::vector<MessageBody>& bodies, BodyFields fields) {
    base::Json array = base::Json::array();
    for (const auto& body : bodies) array.push_back(bodyToJson(body, fields));
    return array;
}

std::vector<MessageBody> bodiesFromJson(const base::Json& array, BodyFields fields) {
    std::vector<MessageBody> bodies;
    if (!array.is_array()) return bodies;
    for (const auto& entry : array) {
        if (auto body = bodyFromJson(entry, fields)) bodies.push_back(std::move(*body));
    }
    return bodies;
}

std::vector<MessageBody> bodiesFromJsonText(std::string_view text, BodyFields fields) {
    // Most messages are one text that needs no escapes, written as the store writes it: taken as it stands. Its
    // characters are checked as the JSON reader checks them (no quote, backslash or control character, well-formed
    // UTF-8); anything else goes to the reader.
    static constexpr std::string_view kHead = R"([{"text":")";
    static constexpr std::string_view kTail = R"(","type":"txt"}])";
    if (text.size() >= kHead.size() + kTail.size() && text.starts_with(kHead) && text.ends_with(kTail)) {
        const auto plain = text.substr(kHead.size(), text.size() - kHead.size() - kTail.size());
        const bool needsReader = std::any_of(plain.begin(), plain.end(), [](char c) {
            return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
        });
        if (!needsReader && base::isValidUtf8(plain)) return {TextBody{std::string(plain)}};
    }
    // The same refusals as base::parseJson: too deep, or not JSON at all, gives no bodies.
    BodiesReader reader(fields);
    try {
        if (!base::Json::sax_parse(text.begin(), text.end(), &reader)) return {};
    } catch (const std::exception&) {
        return {};
    }
    return std::move(reader.bodies());
}

} // namespace sdk::im
