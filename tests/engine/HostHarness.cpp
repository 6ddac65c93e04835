/*
 * Builds the test signals the harness declares: a sampled sine, one impulse in silence, and
 * uniform noise that repeats for a given seed.
 */
#include "HostHarness.h"

#include <cmath>
#include <random>

std::vector<float> Sine(size_t n, double freqHz, double amplitude, double sampleRate)
{
  std::vector<float> v(n);
  // Each sample's phase comes from its own index, so rounding does not build up over long signals.
  for (size_t i = 0; i < n; ++i)
    v[i] = static_cast<float>(amplitude * std::sin(2.0 * 3.141592653589793 * freqHz * static_cast<double>(i) / sampleRate));
  return v;
}

std::vector<float> Impulse(size_t n, size_t at, float value)
{
  std::vector<float> v(n, 0.0f);
  v[at] = value;
  return v;
}

std::vector<float> Noise(size_t n, float amplitude, uint32_t seed)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-amplitude, amplitude);
  std::vector<float> v(n);
  for (float& x : v)
    x = dist(rng);
  return v;
}
