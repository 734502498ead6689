// How many pixels two pictures of one size differ in, for tests that compare
// screenshots: count_differing_pixels A.png B.png prints the number (and
// exits 2 when they cannot be read or are not of one size).
#include <QImage>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const QImage first(QString::fromLocal8Bit(argv[1]));
  const QImage second(QString::fromLocal8Bit(argv[2]));
  if (first.isNull() || second.isNull() || first.size() != second.size()) return 2;
  long differing = 0;
  for (int y = 0; y < first.height(); ++y) {
    for (int x = 0; x < first.width(); ++x) {
      if (first.pixel(x, y) != second.pixel(x, y)) ++differing;
    }
  }
  std::printf("%ld\n", differing);
  return 0;
}
