// The loop of correction_sums.h, written once for a vector type V of W
// double lanes with the operations load, store, set1, add, sub, mul, div,
// min and madd(a, b, c) = a * b + c.  Included only by the translation
// units of the variants, inside an unnamed namespace, so that code compiled
// for one instruction set is never linked into another.
//
// Two vectors of points are interleaved (2 W points per pass over the
// control points) so that the division latency is hidden.

// The sums of one vector of W points.  add_pair takes two control points
// with one division for both weights (w_a = d_b / (d_a d_b), w_b likewise);
// add_one takes the last one of an odd count.
template <class V>
struct LaneSums {
  using T = typename V::T;
  T ax, ay;
  T sw = V::set1(0), swx = V::set1(0), swy = V::set1(0);
  T d2min = V::set1(__builtin_inf());

  LaneSums(const double* x, const double* y) : ax(V::load(x)), ay(V::load(y)) {}

  [[gnu::always_inline]] inline void add_pair(T pxa, T pya, T vxa, T vya, T pxb, T pyb, T vxb, T vyb) {
    const T exa = V::sub(ax, pxa), eya = V::sub(ay, pya);
    const T exb = V::sub(ax, pxb), eyb = V::sub(ay, pyb);
    const T da = V::madd(exa, exa, V::mul(eya, eya));
    const T db = V::madd(exb, exb, V::mul(eyb, eyb));
    d2min = V::min(d2min, V::min(da, db));
    const T inv = V::div(V::set1(1), V::mul(da, db));
    const T wa = V::mul(db, inv), wb = V::mul(da, inv);
    sw = V::add(sw, V::add(wa, wb));
    swx = V::madd(wb, vxb, V::madd(wa, vxa, swx));
    swy = V::madd(wb, vyb, V::madd(wa, vya, swy));
  }

  [[gnu::always_inline]] inline void add_one(T px, T py, T vx, T vy) {
    const T ex = V::sub(ax, px), ey = V::sub(ay, py);
    const T d = V::madd(ex, ex, V::mul(ey, ey));
    d2min = V::min(d2min, d);
    const T w = V::div(V::set1(1), d);
    sw = V::add(sw, w);
    swx = V::madd(w, vx, swx);
    swy = V::madd(w, vy, swy);
  }

  void store(std::size_t j, double* sw_out, double* swx_out, double* swy_out, double* d2min_out) const {
    V::store(sw_out + j, sw);
    V::store(swx_out + j, swx);
    V::store(swy_out + j, swy);
    V::store(d2min_out + j, d2min);
  }
};

template <class V>
void sums_loop(const vexfit::SumsPlan& plan, std::size_t count, const double* ax,
               const double* ay, double* sw_out, double* swx_out, double* swy_out,
               double* d2min_out) {
  using T = typename V::T;
  constexpr std::size_t W = V::W;
  const int32_t n = plan.n;
  const double* px = plan.px.data();
  const double* py = plan.py.data();
  const double* vx = plan.vx.data();
  const double* vy = plan.vy.data();
  for (std::size_t j = 0; j < count; j += 2 * W) {
    LaneSums<V> s0(ax + j, ay + j), s1(ax + j + W, ay + j + W);
    int32_t i = 0;
    for (; i + 1 < n; i += 2) {
      const T pxa = V::set1(px[i]), pya = V::set1(py[i]);
      const T pxb = V::set1(px[i + 1]), pyb = V::set1(py[i + 1]);
      const T vxa = V::set1(vx[i]), vya = V::set1(vy[i]);
      const T vxb = V::set1(vx[i + 1]), vyb = V::set1(vy[i + 1]);
      s0.add_pair(pxa, pya, vxa, vya, pxb, pyb, vxb, vyb);
      s1.add_pair(pxa, pya, vxa, vya, pxb, pyb, vxb, vyb);
    }
    if (i < n) {
      const T pxa = V::set1(px[i]), pya = V::set1(py[i]);
      const T vxa = V::set1(vx[i]), vya = V::set1(vy[i]);
      s0.add_one(pxa, pya, vxa, vya);
      s1.add_one(pxa, pya, vxa, vya);
    }
    s0.store(j, sw_out, swx_out, swy_out, d2min_out);
    s1.store(j + W, sw_out, swx_out, swy_out, d2min_out);
  }
}
