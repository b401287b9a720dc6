#include "physics/my_body_parser.h"

#include <cstring>
#include <limits>

#include <rapidjson/error/en.h>

#include "app/rules.h"
#include "engine/base/file_utils.h"
#include "engine/base/log.h"
#include "engine/director.h"
#include "engine/physics/physics.h"
#include "engine/scene/node.h"

namespace {

// Far more than any piece needs (the game's own files have at most 3
// polygons of at most 19 points). Every shape of a body is tested against
// every other one each step, so a file with thousands would stall the game.
constexpr rapidjson::SizeType kMaxPolygonsPerBody = 64;
constexpr rapidjson::SizeType kMaxPointsPerPolygon = 64;

// A coordinate that is not a number becomes NaN, which the physics body
// refuses (with a log line naming the body) instead of building a bad shape.
double coordinate(const rapidjson::Value& point, const char* axis) {
    if (!point.IsObject()) return std::numeric_limits<double>::quiet_NaN();
    auto it = point.FindMember(axis);
    if (it == point.MemberEnd() || !it->value.IsNumber())
        return std::numeric_limits<double>::quiet_NaN();
    return it->value.GetDouble();
}

}  // namespace

MyBodyParser* MyBodyParser::getInstance() {
    // Lives until the process ends, like the file it holds.
    static MyBodyParser* instance = new MyBodyParser();
    return instance;
}

bool MyBodyParser::parseJsonFile(const std::string& file) {
    eng::FileUtils* files = eng::FileUtils::getInstance();
    eng::ReadStatus read = eng::ReadStatus::Missing;
    std::string content = files->getDataFromFile(file, eng::filelimit::kShapes, &read);
    const bool ok = parse(content.data(), static_cast<long>(content.size()));
    if (ok) {
        file_ = file;
        bool listed = false;
        if (doc_.IsObject()) {
            auto bodies = doc_.FindMember("rigidBodies");
            listed = bodies != doc_.MemberEnd() && bodies->value.IsArray();
        }
        if (!listed)
            eng::log("body shapes: \"%s\" has no \"rigidBodies\" list", file.c_str());
    } else if (read == eng::ReadStatus::Ok) {
        // A file that cannot be read is already named by the file reader;
        // one that is read but is no JSON would otherwise only show as
        // missing bodies.
        if (content.empty())
            eng::log("body shapes: \"%s\" has no data", file.c_str());
        else
            eng::log("body shapes: \"%s\" is not valid JSON at byte %zu: %s", file.c_str(),
                     parse_offset_, rapidjson::GetParseError_En(parse_error_));
    }
    return ok;
}

bool MyBodyParser::parse(const unsigned char* buffer, long length) {
    std::string text;
    if (buffer && length > 0) text.assign(reinterpret_cast<const char*>(buffer), length);
    clearCache();
    // Iterative, so a file of nested brackets cannot exhaust the stack.
    doc_.Parse<rapidjson::kParseIterativeFlag>(text.c_str());
    if (doc_.HasParseError()) {
        parse_error_ = doc_.GetParseError();
        parse_offset_ = doc_.GetErrorOffset();
        clearCache();
        return false;
    }
    return true;
}

void MyBodyParser::clearCache() {
    doc_.SetNull();
    doc_.GetAllocator().Clear();
    file_.clear();
}

void MyBodyParser::refreshScreen() {
    visible_size_ = eng::Director::getInstance()->getVisibleSize();
    scale_x_ = visible_size_.width / perch::rules::kDesignWidth;
    scale_y_ = visible_size_.height / perch::rules::kDesignHeight;
}

eng::Vec2 MyBodyParser::fitPoint(const eng::Node& node, double px, double py, float sx, float sy) {
    const eng::Size content = node.getContentSize();
    const eng::Vec2 anchor = node.getAnchorPoint();
    const double w = content.width;
    const double ox = -(anchor.x * content.width);
    const double oy = -(anchor.y * content.height);
    return {static_cast<float>((ox + w * px) * sx), static_cast<float>((oy + w * py) * sy)};
}

bool MyBodyParser::polygonsFor(const eng::Node* node, const std::string& name,
                               std::vector<std::vector<eng::Vec2>>& out) {
    out.clear();
    refreshScreen();
    if (!node || !doc_.IsObject()) return false;
    auto bodiesIt = doc_.FindMember("rigidBodies");
    if (bodiesIt == doc_.MemberEnd() || !bodiesIt->value.IsArray()) return false;
    const rapidjson::Value& bodies = bodiesIt->value;

    for (rapidjson::SizeType i = 0; i < bodies.Size(); ++i) {
        const rapidjson::Value& entry = bodies[i];
        // An entry is named by its "name" member; a bare string counts as a
        // name too, so a file that lists only names gets a clear log line.
        const rapidjson::Value* entryName = nullptr;
        if (entry.IsObject()) {
            auto it = entry.FindMember("name");
            if (it != entry.MemberEnd()) entryName = &it->value;
        } else {
            entryName = &entry;
        }
        if (!entryName || !entryName->IsString()) continue;
        if (name.size() != entryName->GetStringLength() ||
            std::memcmp(name.data(), entryName->GetString(), name.size()) != 0)
            continue;

        if (!entry.IsObject()) {
            eng::log("body: %s not found!", name.c_str());
            return false;
        }
        auto polysIt = entry.FindMember("polygons");
        if (polysIt != entry.MemberEnd() && polysIt->value.IsArray()) {
            const auto polys = polysIt->value.GetArray();
            rapidjson::SizeType tooLarge = 0;
            for (rapidjson::SizeType j = 0; j < polys.Size() && j < kMaxPolygonsPerBody; ++j) {
                const rapidjson::Value& poly = polys[j];
                std::vector<eng::Vec2> vertices;
                if (poly.IsArray() && poly.Size() > kMaxPointsPerPolygon) {
                    ++tooLarge;
                    continue;
                }
                if (poly.IsArray()) {
                    const rapidjson::SizeType n = poly.Size();
                    vertices.resize(n);
                    for (rapidjson::SizeType k = 0; k < n; ++k) {
                        const rapidjson::Value& p = poly[n - 1 - k];
                        vertices[k] = fitPoint(*node, coordinate(p, "x"), coordinate(p, "y"), scale_x_, scale_y_);
                    }
                }
                out.push_back(std::move(vertices));
            }
            const rapidjson::SizeType extra =
                polys.Size() > kMaxPolygonsPerBody ? polys.Size() - kMaxPolygonsPerBody : 0;
            if (tooLarge || extra)
                eng::log("body shapes: \"%s\" in \"%s\": dropped %u polygons of more than %u "
                         "points and %u beyond the first %u",
                         name.c_str(), file_.empty() ? "the loaded shapes" : file_.c_str(),
                         tooLarge, kMaxPointsPerPolygon, extra, kMaxPolygonsPerBody);
        }
        return true;  // only the first entry of a name counts
    }
    // Every name a piece asks for belongs in its file; without this line a
    // missing one would only show as a piece that hangs in the air.
    eng::log("body shapes: no body \"%s\" in \"%s\"", name.c_str(),
             file_.empty() ? "the loaded shapes" : file_.c_str());
    return false;
}

std::unique_ptr<eng::PhysicsBody> MyBodyParser::bodyFormJson(eng::Node* node,
                                                             const std::string& name) {
    std::vector<std::vector<eng::Vec2>> polygons;
    if (!polygonsFor(node, name, polygons)) return nullptr;
    auto body = eng::PhysicsBody::create();
    // Named after file and entry, so a refused polygon's log line points at both.
    body->setName(file_.empty() ? name : file_ + ":" + name);
    for (const auto& vertices : polygons)
        body->addPolygon(vertices.data(), static_cast<int>(vertices.size()),
                         eng::PHYSICSBODY_MATERIAL_DEFAULT, eng::Vec2{});
    return body;
}
