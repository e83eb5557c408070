// Kriging on a real data set (the meuse samples, log zinc, coordinates in km)
// against R gstat's predictions with the same variogram models. The reference
// files come from gstat/make_golden.R; each model lists the factor its
// coordinates are scaled by (the Gaussian model works in units of 100 m).

#include "math/interp/ChaZhiKrigin.h"
#include "math/interp/DenseLU.h"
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

// The value at (px, py) from that position's own Kriging weights, solved with
// the library's dense LU on the system written out from its definition.
double weightedSum(const Meuse& m, const FittingOperate& variogram, int drifts, double px, double py) {
    const std::size_t n = m.x.size();
    const std::size_t size = n + static_cast<std::size_t>(drifts);
    auto driftTerms = [](double x, double y) { return std::vector<double>{1.0, x, y, x * x, x * y, y * y}; };
    std::vector<double> a(size * size, 0.0), b(size, 0.0), weights(size);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            if (i != j)
                a[i * size + j] = variogram.Get_FitY(std::hypot(m.x[i] - m.x[j], m.y[i] - m.y[j]));
        }
        const std::vector<double> f = driftTerms(m.x[i], m.y[i]);
        for (int c = 0; c < drifts; ++c)
            a[i * size + n + c] = a[(n + c) * size + i] = f[c];
        b[i] = variogram.Get_FitY(std::hypot(px - m.x[i], py - m.y[i]));
    }
    const std::vector<double> f = driftTerms(px, py);
    for (int c = 0; c < drifts; ++c)
        b[n + c] = f[c];
    EXPECT_EQ(LUSolveSystem(static_cast<int>(size), a.data(), b.data(), weights.data()), 0);
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        sum += weights[i] * m.z[i];
    return sum;
}

// Values are answered from one solution of the system for the sample values;
// they must equal the weighted sums of the per-position solve: to 1e-9 of the
// value for the models of the gstat comparison, and as far as its condition
// allows (about 1e9) for the Gaussian model on coordinates in units of 333 m,
// where the dual form's sums cancel and positions are solved one by one.
TEST(KrigingGstatTest, PredictionsAgreeWithThePerPositionSolve) {
    MessageRecorder messages;
    struct Case {
        int model;
        double scale;
        double relative;  // tolerance relative to the value
        double absolute;  // tolerance in the units of the values
    };
    std::vector<Case> cases;
    for (const auto& fit : readCsv("meuse_fits.csv"))
        cases.push_back({static_cast<int>(fit.at(0)), fit.at(1), 1e-9, 0.0});
    cases.push_back({FittingOperate::FitGauss, 3.0, 1e-7, 1e-6});
    const int drifts[] = {1, 3, 6};
    for (const Case& c : cases) {
        const Meuse m = loadSamples(c.scale);
        FittingOperate variogram;
        std::vector<double> h, g;
        for (std::size_t i = 0; i < m.x.size(); ++i) {
            for (std::size_t j = i + 1; j < m.x.size(); ++j) {
                h.push_back(std::hypot(m.x[i] - m.x[j], m.y[i] - m.y[j]));
                g.push_back(0.5 * (m.z[i] - m.z[j]) * (m.z[i] - m.z[j]));
            }
        }
        ASSERT_EQ(variogram.SetBase(h, g, static_cast<FittingOperate::FitType>(c.model)), 1);
        variogram.Fitting();
        // Sample positions, midpoints between neighbours and points around
        // and outside the data.
        std::vector<double> px, py;
        for (std::size_t i = 0; i + 1 < m.x.size(); i += 19) {
            px.insert(px.end(), {m.x[i], 0.5 * (m.x[i] + m.x[i + 1]), m.x[i] + 0.37 * c.scale});
            py.insert(py.end(), {m.y[i], 0.5 * (m.y[i] + m.y[i + 1]), m.y[i] - 0.21 * c.scale});
        }
        px.push_back(10.0 * c.scale);
        py.push_back(-5.0 * c.scale);
        for (int variant = 0; variant < 3; ++variant) {
            SCOPED_TRACE(testing::Message() << "model " << c.model << " scale " << c.scale << " variant " << variant);
            CChaZhiKrigin krigin;
            krigin.SetType(static_cast<CChaZhiKrigin::InterPolationType>(variant),
                           static_cast<FittingOperate::FitType>(c.model));
            krigin.SetSamplePt(m.x.size(), m.x.data(), m.y.data(), m.z.data());
            std::vector<double> pz(px.size());
            ASSERT_TRUE(krigin.CalUnkonwnPt(px.size(), px.data(), py.data(), pz.data()));
            for (std::size_t i = 0; i < px.size(); ++i) {
                const double expected = weightedSum(m, variogram, drifts[variant], px[i], py[i]);
                EXPECT_NEAR(pz[i], expected, c.relative * std::fabs(expected) + c.absolute)
                    << "at " << px[i] << ", " << py[i];
            }
        }
    }
    EXPECT_TRUE(messages.texts().empty());
}

// The Gaussian model with range 1 on coordinates in km: samples 10 to 100 m
// apart make the system singular to working precision (condition about 1e18).
// It is refused like an exactly singular one instead of answering values far
// outside the data.
TEST(KrigingGstatTest, NumericallySingularSystemIsRefused) {
    MessageRecorder messages;
    const Meuse m = loadSamples(1.0);
    const double px[] = {1.5, 2.0};
    const double py[] = {2.5, 3.0};
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        CChaZhiKrigin krigin;
        krigin.SetType(static_cast<CChaZhiKrigin::InterPolationType>(variant), FittingOperate::FitGauss);
        krigin.SetSamplePt(m.x.size(), m.x.data(), m.y.data(), m.z.data());
        messages.clear();
        double z = -1.0;
        EXPECT_FALSE(krigin.CalUnkonwnPt(px[0], py[0], z));
        EXPECT_EQ(z, -1.0);
        double out[2] = {-1.0, -1.0};
        EXPECT_FALSE(krigin.CalUnkonwnPt(2, px, py, out));
        EXPECT_EQ(out[0], -1.0);
        EXPECT_EQ(messages.texts(), (Texts{kLuFailure, kLuFailure}));
    }
}

}  // namespace
