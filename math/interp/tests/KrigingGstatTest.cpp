// Kriging on a real data set (the meuse samples, log zinc, coordinates in km)
// against R gstat's predictions with the same variogram models. The reference
// files come from gstat/make_golden.R; each model lists the factor its
// coordinates are scaled by (the Gaussian model works in units of 100 m).

#include "math/interp/ChaZhiKrigin.h"
#include "math/interp/FittingOperate.h"

#include "MessageRecorder.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The test data folder; from the source root when the data folder is not given.
std::string dataFolder() {
    if (const char* folder = std::getenv("STRATA_TEST_DATA"))
        return folder;
    if (const char* source = std::getenv("STRATA_SOURCE_DIR"))
        return std::string(source) + "/math/interp/tests/data";
    return "math/interp/tests/data";
}

// Rows of numbers of a comma-separated file with a header line.
std::vector<std::vector<double>> readCsv(const std::string& name) {
    std::ifstream in(dataFolder() + "/" + name);
    std::vector<std::vector<double>> rows;
    std::string line;
    if (!std::getline(in, line))
        return rows;
    while (std::getline(in, line)) {
        std::vector<double> row;
        std::stringstream fields(line);
        std::string field;
        while (std::getline(fields, field, ',')) {
            double value = 0.0;
            const char* begin = field.data();
            while (*begin == ' ')
                ++begin;
            std::from_chars(begin, field.data() + field.size(), value);
            row.push_back(value);
        }
        rows.push_back(row);
    }
    return rows;
}

struct Meuse {
    std::vector<double> x, y, z;
};

Meuse loadSamples(double scale) {
    Meuse m;
    for (const auto& row : readCsv("meuse_samples.csv")) {
        m.x.push_back(scale * row.at(0));
        m.y.push_back(scale * row.at(1));
        m.z.push_back(row.at(2));
    }
    return m;
}

// The coordinate factor of each model, from the fits file.
std::map<int, double> modelScales() {
    std::map<int, double> scales;
    for (const auto& fit : readCsv("meuse_fits.csv"))
        scales[static_cast<int>(fit.at(0))] = fit.at(1);
    return scales;
}

TEST(KrigingGstatTest, VariogramScaleIsTheLeastSquaresFitOverAllPairs) {
    const auto fits = readCsv("meuse_fits.csv");
    ASSERT_EQ(fits.size(), 3u);
    for (const auto& fit : fits) {
        const auto model = static_cast<FittingOperate::FitType>(static_cast<int>(fit.at(0)));
        SCOPED_TRACE(static_cast<int>(model));
        const Meuse m = loadSamples(fit.at(1));
        ASSERT_EQ(m.x.size(), 155u);
        std::vector<double> h, g;
        for (std::size_t i = 0; i < m.x.size(); ++i) {
            for (std::size_t j = i + 1; j < m.x.size(); ++j) {
                const double dx = m.x[i] - m.x[j];
                const double dy = m.y[i] - m.y[j];
                h.push_back(std::sqrt(dx * dx + dy * dy));
                g.push_back(0.5 * (m.z[i] - m.z[j]) * (m.z[i] - m.z[j]));
            }
        }
        FittingOperate fitter;
        ASSERT_EQ(fitter.SetBase(h, g, model), 1);
        fitter.Fitting();
        // The scale is the curve's value at 1 (line) or far out (sill models).
        const double p = fitter.Get_FitY(model == FittingOperate::FitLine ? 1.0 : 100.0);
        EXPECT_NEAR(p, fit.at(2), 1e-8 * fit.at(2));
    }
}

TEST(KrigingGstatTest, PredictionsAgreeWithGstat) {
    MessageRecorder messages;
    const std::map<int, double> scales = modelScales();
    // Golden rows by (model, variant): positions and gstat's predictions.
    std::map<std::pair<int, int>, std::vector<std::vector<double>>> cases;
    for (const auto& row : readCsv("meuse_gstat_predictions.csv"))
        cases[{static_cast<int>(row.at(0)), static_cast<int>(row.at(1))}].push_back(row);
    ASSERT_EQ(cases.size(), 9u);

    for (const auto& [key, rows] : cases) {
        SCOPED_TRACE(testing::Message() << "model " << key.first << " variant " << key.second);
        ASSERT_EQ(scales.count(key.first), 1u);
        const Meuse m = loadSamples(scales.at(key.first));
        ASSERT_EQ(m.x.size(), 155u);
        CChaZhiKrigin krigin;
        krigin.SetType(static_cast<CChaZhiKrigin::InterPolationType>(key.second),
                       static_cast<FittingOperate::FitType>(key.first));
        krigin.SetSamplePt(m.x.size(), m.x.data(), m.y.data(), m.z.data());
        std::vector<double> px, py, pz(rows.size());
        for (const auto& row : rows) {
            px.push_back(row.at(2));
            py.push_back(row.at(3));
        }
        ASSERT_TRUE(krigin.CalUnkonwnPt(px.size(), px.data(), py.data(), pz.data()));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const double expected = rows[i].at(4);
            EXPECT_NEAR(pz[i], expected, 1e-6 * std::fabs(expected)) << "at " << px[i] << ", " << py[i];
        }
    }
    EXPECT_TRUE(messages.texts().empty());
}

}  // namespace
