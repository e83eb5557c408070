# Writes the reference data of the Kriging comparison test: the meuse samples
# (coordinates in km from a local origin, log of zinc) and gstat's ordinary and
# universal Kriging predictions on a grid with fixed variogram models whose
# range is 1 km and whose scale is the least-squares fit over all sample pairs,
# as the interpolator fits it. The Gaussian model is used on coordinates in
# units of 100 m (the km values times 10): at 1 km its covariance matrix is
# numerically singular for samples this dense, and gstat refuses it.
#
#   Rscript make_golden.R <output folder>
#
# Needs R with the gstat and sp packages (Debian: r-cran-gstat r-cran-sp).

suppressPackageStartupMessages({
  library(sp)
  library(gstat)
})

args <- commandArgs(trailingOnly = TRUE)
out <- if (length(args) >= 1) args[1] else "."

data(meuse)
samples <- data.frame(x = (meuse$x - 178000) / 1000,
                      y = (meuse$y - 329000) / 1000,
                      z = log(meuse$zinc))
write.table(format(samples, digits = 17), file.path(out, "meuse_samples.csv"),
            sep = ",", row.names = FALSE, quote = FALSE)

# All sample pairs, in the interpolator's order (i < j), at a coordinate scale.
pairs <- t(combn(nrow(samples), 2))
distances <- function(f) sqrt((f * samples$x[pairs[, 1]] - f * samples$x[pairs[, 2]])^2 +
                              (f * samples$y[pairs[, 1]] - f * samples$y[pairs[, 2]])^2)
g <- 0.5 * (samples$z[pairs[, 1]] - samples$z[pairs[, 2]])^2
scale <- function(m) sum(m * g) / sum(m * m)

models <- list(
  list(model = 0, f = 1, p = scale(distances(1)), vgm = function(p) vgm(p, "Lin", 0)),
  list(model = 1, f = 1, p = scale(1 - exp(-distances(1))), vgm = function(p) vgm(p, "Exp", 1)),
  list(model = 3, f = 10, p = scale(1 - exp(-distances(10)^2)), vgm = function(p) vgm(p, "Gau", 1)))
variants <- list(
  list(variant = 0, formula = z ~ 1),
  list(variant = 1, formula = z ~ x + y),
  list(variant = 2, formula = z ~ x + y + I(x^2) + I(x * y) + I(y^2)))

rows <- list()
fits <- list()
for (m in models) {
  fits[[length(fits) + 1]] <- data.frame(model = m$model, scale = m$f, p = format(m$p, digits = 17))
  grid <- expand.grid(x = m$f * seq(0.6, 3.4, length.out = 10), y = m$f * seq(0.7, 4.7, length.out = 10))
  coordinates(grid) <- ~ x + y
  located <- data.frame(x = m$f * samples$x, y = m$f * samples$y, z = samples$z)
  coordinates(located) <- ~ x + y
  for (v in variants) {
    k <- krige(v$formula, located, grid, model = m$vgm(m$p), debug.level = 0)
    stopifnot(!anyNA(k$var1.pred))
    rows[[length(rows) + 1]] <- data.frame(model = m$model, variant = v$variant,
                                           x = format(coordinates(grid)[, 1], digits = 17),
                                           y = format(coordinates(grid)[, 2], digits = 17),
                                           z = format(k$var1.pred, digits = 17))
  }
}
write.table(do.call(rbind, fits), file.path(out, "meuse_fits.csv"), sep = ",", row.names = FALSE, quote = FALSE)
write.table(do.call(rbind, rows), file.path(out, "meuse_gstat_predictions.csv"), sep = ",",
            row.names = FALSE, quote = FALSE)
