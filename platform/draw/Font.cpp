/*
 * Turns a GBK-named font description into a pixel-sized Qt font. The face name is decoded and
 * matched to an installed family, and weight, style, size and stretch are then applied in that
 * order. Family lookups share one process-wide cache behind a mutex, filled from Qt's font
 * database at the first lookup. The finished font sits in shared, immutable data beside its
 * description, and a null font answers both accessors with static fallbacks.
 */
#include "platform/draw/Font.h"

#include "platform/draw/QtText.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace platform::draw {

namespace {

// The installed font that draws the Windows faces the system names.
const char* const kCjkStandIn = "WenQuanYi Micro Hei";

// The family list is read once, so a font installed later is not seen by this process. `resolved`
// is keyed by the exact spelling given, so two spellings that differ only in case get separate
// entries.
struct FamilyCache {
    std::mutex mutex;
    bool loaded = false;
    std::map<QString, QString> installedByFoldedName;  // case-folded name -> family
    std::map<QString, QString> resolved;                // face as given -> family
};

FamilyCache& familyCache() {
    static FamilyCache cache;
    return cache;
}

void loadFamiliesLocked(FamilyCache& cache) {
    if (cache.loaded) return;
    // When two families fold to the same key, emplace keeps the first one.
    for (const QString& family : QFontDatabase::families()) cache.installedByFoldedName.emplace(family.toCaseFolded(), family);
    cache.loaded = true;
}

// The caller must hold the cache's mutex, which is not recursive. An empty string means that no
// family matched.
QString installedFamilyLocked(FamilyCache& cache, const QString& face) {
    loadFamiliesLocked(cache);
    auto found = cache.installedByFoldedName.find(face.toCaseFolded());
    return found == cache.installedByFoldedName.end() ? QString() : found->second;
}

}  // namespace

LogFont defaultLogFont() {
    LogFont font;
    font.height = -12;
    font.weight = FW_NORMAL;
    font.charSet = GB2312_CHARSET;
    font.faceName = "\xCB\xCE\xCC\xE5";  // "宋体" in GBK
    return font;
}

bool isFontFamilyInstalled(std::string_view gbkFace) {
    if (gbkFace.empty()) return false;
    FamilyCache& cache = familyCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    return !installedFamilyLocked(cache, qStringFromGbk(gbkFace)).isEmpty();
}

QString resolveFontFamily(std::string_view gbkFace) {
    const QString face = qStringFromGbk(gbkFace);
    FamilyCache& cache = familyCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    // Fallback results are cached too, so an absent face runs through the chain below only once.
    if (auto found = cache.resolved.find(face); found != cache.resolved.end()) return found->second;
    QString family = face.isEmpty() ? QString() : installedFamilyLocked(cache, face);
    if (family.isEmpty()) family = installedFamilyLocked(cache, QString::fromLatin1(kCjkStandIn));
    if (family.isEmpty()) family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    cache.resolved.emplace(face, family);
    return family;
}

struct Font::Data {
    LogFont logFont;
    QFont qfont;
};

namespace {

// The pixel size (em) whose ascent + descent comes closest to `cellHeight`.
int pixelSizeForCellHeight(const QFont& font, int cellHeight) {
    // Measures the font at 100 pixels and scales linearly. If ascent plus descent is 125 there, a
    // cell height of 20 gives 20 * 100 / 125 = 16 pixels.
    QFont probe(font);
    probe.setPixelSize(100);
    QFontMetricsF metrics(probe);
    const qreal cell = metrics.ascent() + metrics.descent();
    if (cell <= 0) return cellHeight;
    return std::max(1, int(std::lround(cellHeight * 100.0 / cell)));
}

// Escapement, orientation and character set do not enter the QFont; they remain readable through
// Font::logFont().
QFont makeQFont(const LogFont& lf) {
    QFont font(resolveFontFamily(lf.faceName));
    int weight = lf.weight <= 0 ? FW_NORMAL : std::clamp(lf.weight, 1, 1000);
    font.setWeight(QFont::Weight(weight));
    font.setItalic(lf.italic != 0);
    font.setUnderline(lf.underline != 0);
    font.setStrikeOut(lf.strikeOut != 0);
    font.setKerning(false);
    if (lf.quality == NONANTIALIASED_QUALITY) font.setStyleStrategy(QFont::NoAntialias);
    if (lf.height < 0) {
        font.setPixelSize(std::max(1, -lf.height));
    } else if (lf.height > 0) {
        font.setPixelSize(pixelSizeForCellHeight(font, lf.height));
    } else {
        font.setPixelSize(12);
    }
    // The average width depends on the pixel size, so this has to follow the size step. A
    // requested width of 6 against an average of 8 gives a stretch of 75 percent.
    if (lf.width > 0) {
        const qreal average = QFontMetricsF(font).averageCharWidth();
        if (average > 0) font.setStretch(std::clamp(int(std::lround(lf.width * 100.0 / average)), 1, 4000));
    }
    return font;
}

}  // namespace

// Equality compares the shared data pointer, so two fonts created from equal descriptions still
// compare unequal; only copies are equal.
Font Font::create(const LogFont& logFont) {
    Font font;
    font.m_data = std::make_shared<const Data>(Data{logFont, makeQFont(logFont)});
    return font;
}

const LogFont& Font::logFont() const {
    static const LogFont fallback = defaultLogFont();
    return m_data ? m_data->logFont : fallback;
}

const QFont& Font::qfont() const {
    static const QFont fallback;
    return m_data ? m_data->qfont : fallback;
}

}  // namespace platform::draw
