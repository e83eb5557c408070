# Times gstat's ordinary Kriging on the workload of InterpkitBenchmarks: n
# samples at uniform random positions in [0, 3] x [0, 3] with
# z = sin(2x) + 0.5 cos(3y) + N(0, 0.05) noise, the exponential variogram with
# range 1 and its least-squares scale over all sample pairs, and predictions
# on the 100 x 100 grid over the square. Writes one line per sample count:
# n, then the processor and the elapsed seconds of the variogram fit (pair
# semivariances and scale) and of the prediction.
#
#   taskset -c 2 Rscript time_gstat.R [counts ...]
#
# The samples are drawn in R with the same distributions, not the same values
# as the benchmark's; the cost of global Kriging does not depend on them.

suppressPackageStartupMessages({
  library(sp)
  library(gstat)
})

args <- commandArgs(trailingOnly = TRUE)
counts <- if (length(args) >= 1) as.integer(args) else c(155L, 1000L, 5000L)

grid <- expand.grid(x = 3 * (0:99) / 99, y = 3 * (0:99) / 99)
coordinates(grid) <- ~ x + y

cat("samples,fit_cpu_seconds,fit_elapsed_seconds,predict_cpu_seconds,predict_elapsed_seconds\n")
cpu <- function(t) t[["user.self"]] + t[["sys.self"]]
for (n in counts) {
  set.seed(20240601 + n)
  s <- data.frame(x = runif(n, 0, 3), y = runif(n, 0, 3))
  s$z <- sin(2 * s$x) + 0.5 * cos(3 * s$y) + rnorm(n, 0, 0.05)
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
  cat(sprintf("%d,%.3f,%.3f,%.3f,%.3f\n", n, cpu(fit), fit[["elapsed"]], cpu(predict), predict[["elapsed"]]))
}
