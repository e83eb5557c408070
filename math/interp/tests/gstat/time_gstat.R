# Times gstat's ordinary Kriging of the surface InterpkitBenchmarks makes, on
# the benchmark's own samples: the exponential variogram with range 1 and its
# least-squares scale over all sample pairs, and predictions on the 100 x 100
# grid over [0, 3] x [0, 3]. The benchmark starts it in its run, in turns with
# its own surface:
#
#   Rscript time_gstat.R samples.csv result.csv
#
# samples.csv holds a header line and one line "x,y,z" per sample. The
# result file gets one line: the processor and the elapsed seconds of the
# variogram fit (pair semivariances and scale) and of the prediction. R's
# start, the loading of its packages and the reading of the samples are not
# timed.

suppressPackageStartupMessages({
  library(sp)
  library(gstat)
})

args <- commandArgs(trailingOnly = TRUE)
if (length(args) != 2) stop("usage: Rscript time_gstat.R samples.csv result.csv")

s <- read.csv(args[1], colClasses = "numeric")
grid <- expand.grid(x = 3 * (0:99) / 99, y = 3 * (0:99) / 99)
coordinates(grid) <- ~ x + y

cpu <- function(t) t[["user.self"]] + t[["sys.self"]]
fit <- system.time({
  h <- as.vector(dist(cbind(s$x, s$y)))
  g <- as.vector(dist(s$z))^2 / 2
  m <- 1 - exp(-h)
  p <- sum(m * g) / sum(m * m)
})
coordinates(s) <- ~ x + y
predict <- system.time(
  k <- krige(z ~ 1, s, grid, model = vgm(p, "Exp", 1), debug.level = 0)
)
stopifnot(!anyNA(k$var1.pred))
writeLines(sprintf("%.6f,%.6f,%.6f,%.6f", cpu(fit), fit[["elapsed"]], cpu(predict), predict[["elapsed"]]),
           args[2])
