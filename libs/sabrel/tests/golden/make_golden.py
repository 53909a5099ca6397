#!/usr/bin/env python3
"""Writes curves.txt: curves, counts and boundaries of random control-point
sets, computed by a second implementation of the library's arithmetic
written from its rules (double precision, truncation toward zero, steps
rounded to single precision, accumulated t), not from the C++ code.

Python floats are IEEE doubles and its expressions are evaluated left to
right without fused multiply-adds, so the results are the pixels the
library must produce. Run it again only when a rule changes:
    python3 make_golden.py > curves.txt
"""
import math
import random
import struct


def f32(v):
    return struct.unpack('f', struct.pack('f', v))[0]


def trunc(v):
    return int(v)  # toward zero, as the C++ conversions


def knot(i, k, n):
    if i < 0 or i > n + k:
        return i
    if i < k:
        return 0
    if i <= n:
        return i - k + 1
    return n - k + 2


def de_boor(P, kn, t, r, k):
    dx = [float(P[r - k + 1 + j][0]) for j in range(k)]
    dy = [float(P[r - k + 1 + j][1]) for j in range(k)]
    for level in range(1, k):
        for j in range(k - 1, level - 1, -1):
            i = r - k + 1 + j
            a = t - kn[i]
            b = kn[i + k - level] - t
            dx[j] = (b * dx[j - 1] + a * dx[j]) / (a + b)
            dy[j] = (b * dy[j - 1] + a * dy[j]) / (a + b)
    return dx[k - 1], dy[k - 1]


def bspline(P, k, count):
    n = len(P) - 1
    kn = [knot(i, k, n) for i in range(n + k + 1)]
    out = [None] * count
    t, s, r = 0.0, 0, k - 1
    while t <= kn[-1] and s < count:
        for i in range(n + k):
            if kn[i] <= t < kn[i + 1]:
                r = i
                break
        x, y = de_boor(P, kn, t, r, k)
        out[s] = (trunc(x), trunc(y))
        t = t + 0.05
        s += 1
    out[0] = tuple(P[0])
    out[count - 1] = tuple(P[n])
    return out


def quad(t, a, b, c):
    l0 = 2 * t * t - 3 * t + 1
    l1 = 4 * t - 4 * t * t
    l2 = 2 * t * t - t
    return trunc(l0 * a + l1 * b + l2 * c)


def catmull(t, a, b, c, d):
    b0 = -t * t * t + 2 * t * t - t
    b1 = 3 * t * t * t - 5 * t * t + 2
    b2 = -3 * t * t * t + 4 * t * t + t
    b3 = t * t * t - t * t
    return int(trunc(b0 * a + b1 * b + b2 * c + b3 * d) / 2)


def quad_pt(t, p):
    return tuple(quad(t, p[0][c], p[1][c], p[2][c]) for c in (0, 1))


def catmull_pt(t, p):
    return tuple(catmull(t, p[0][c], p[1][c], p[2][c], p[3][c]) for c in (0, 1))


def interpolating(P):
    n = len(P)
    out = [tuple(P[0])]
    t = 0.05
    while t <= 0.5:
        out.append(quad_pt(t, P))
        t += 0.05
    for k in range(n - 3):
        t = 0.1
        while t <= 1.0:
            out.append(catmull_pt(t, P[k:k + 4]))
            t += 0.1
    t = 0.55
    while t < 1.0:
        out.append(quad_pt(t, P[n - 3:]))
        t += 0.05
    out.append(tuple(P[n - 1]))
    assert len(out) == 10 * n - 9
    return out


def chain(P):
    out = [tuple(P[1])]
    for k in range(len(P) - 3):
        t = 0.05
        while t < 1.05:
            out.append(catmull_pt(t, P[k:k + 4]))
            t += 0.05
    return out


def steps(a, b):
    return max(abs(b[0] - a[0]), abs(b[1] - a[1]))


def interval_counts(P):
    return [steps(P[s], P[s + 1]) for s in range(len(P) - 1)]


def draw(P, counts=None):
    out = []
    for s in range(len(P) - 1):
        a, b = P[s], P[s + 1]
        m = steps(a, b) if counts is None else counts[s]
        if m <= 0:
            continue
        sx, sy = f32((b[0] - a[0]) / m), f32((b[1] - a[1]) / m)
        x, y = float(a[0]), float(a[1])
        for _ in range(m):
            out.append((trunc(x + 0.5), trunc(y + 0.5)))
            x += sx
            y += sy
    return out


def angle(c, q):
    dx, dy = q[0] - c[0], c[1] - q[1]
    if dx == 0:
        return 1.570796 if dy > 0 else (-1.570796 if dy < 0 else 0.0)
    a = math.atan(dy / dx)
    if dx < 0:
        return a + 3.141592
    return a + 6.283184 if dy < 0 else a


def offsets(P, a, b, margins, first=0):
    c = ((P[a][0] + P[b][0]) // 2 if P[a][0] + P[b][0] >= 0 else -((-(P[a][0] + P[b][0])) // 2), P[b][1])
    out = []
    for i, m in enumerate(margins):
        q = P[first + i]
        d = math.sqrt(float((c[0] - q[0]) ** 2) + float((c[1] - q[1]) ** 2)) + m
        th = angle(c, q)
        out.append((c[0] + trunc(d * math.cos(th)), c[1] - trunc(d * math.sin(th))))
    return out


HALVES = {'eye': (5, 4, 41), 'brow': (5, 3, 61), 'usereye': (4, 3, 41)}


def halves(name, P):
    per, k, size = HALVES[name]
    return [bspline(P[h * per:(h + 1) * per], k, size) for h in range(2)]


def flat(points):
    return [v for p in points for v in p]


def fnv(values):
    h = 0xcbf29ce484222325
    for v in values:
        h ^= v & 0xffffffff
        h = (h * 0x100000001b3) & 0xffffffffffffffff
    return h


def random_points(rng, n, spread):
    return [(rng.randint(-spread // 4, spread), rng.randint(-spread // 4, spread)) for _ in range(n)]


def emit(name, inputs, outputs, hashed=False):
    # hashed: the output is written as its length and FNV-1a hash.
    out = [len(outputs), fnv(outputs)] if hashed else outputs
    print(name, len(inputs), *inputs, '|', *out)


def main():
    rng = random.Random(20261220)
    print('# name input-count inputs... | outputs (or: count fnv1a-64) -- see make_golden.py')
    for case in range(24):
        spread = rng.choice([8, 40, 300, 640])
        P5 = random_points(rng, 5, spread)
        emit('brow', flat(P5), flat(bspline(P5, 3, 61)))
        emit('eye', flat(P5), flat(bspline(P5, 4, 41)))
        P7 = random_points(rng, 7, spread)
        emit('userface', flat(P7), flat(bspline(P7, 3, 101)))
        P4 = random_points(rng, 4, spread)
        emit('usereye', flat(P4), flat(bspline(P4, 3, 41)))
        n = rng.choice([3, 4, 9, 17, rng.randint(3, 20)])
        Pn = random_points(rng, n, spread)
        emit('face', flat(Pn), flat(interpolating(Pn)))
        emit('chain', flat(Pn), flat(draw(chain(Pn)) + [chain(Pn)[-1]]))
        emit('face_counts', flat(Pn), interval_counts(interpolating(Pn)))
        emit('face_outer', flat(Pn), flat(draw(interpolating(Pn))), hashed=True)
        P9 = random_points(rng, 9, spread)
        emit('ear9', flat(P9), flat(interpolating(P9)))
        ear = interpolating(P9)
        emit('ear9_outer', flat(P9), flat(draw(ear) + [ear[-1]]), hashed=True)
        ear7 = interpolating(P7)
        emit('ear7_outer', flat(P7), flat(draw(ear7) + [ear7[-1]]), hashed=True)
        counts = [rng.randint(-1, 5) for _ in range(10 * n - 10)]
        emit('face_inner', flat(Pn) + counts, flat(draw(interpolating(Pn), counts)), hashed=True)
        counts = [rng.randint(-1, 5) for _ in range(80)]
        emit('ear9_inner', flat(P9) + counts, flat(draw(ear, counts) + [ear[-1]]), hashed=True)
        uf = bspline(P7, 3, 101)
        emit('userface_counts', flat(P7), interval_counts(uf))
        emit('userface_outer', flat(P7), flat(draw(uf)), hashed=True)
        counts = [rng.randint(-1, 5) for _ in range(100)]
        emit('userface_inner', flat(P7) + counts, flat(draw(uf, counts)), hashed=True)
        for name, (per, _, size) in HALVES.items():
            P = random_points(rng, 2 * per, spread)
            hs = halves(name, P)
            emit(name + '_counts', flat(P), interval_counts(hs[0]) + interval_counts(hs[1]))
            emit(name + '_outer', flat(P), flat(draw(hs[0]) + draw(hs[1])), hashed=True)
            counts = [rng.randint(-1, 6) for _ in range(2 * (size - 1))]
            inner = draw(hs[0], counts[:size - 1]) + draw(hs[1], counts[size - 1:])
            emit(name + '_inner', flat(P) + counts, flat(inner), hashed=True)
        emit('safety', flat(P7), flat(offsets(P7, 6, 0, [8, 9, 10, 10, 10, 9, 8])))
        emit('userface_in', flat(P7), flat(offsets(P7, 6, 0, [-40, -45, -50, -50, -50, -45, -40])))
        P18 = random_points(rng, 18, spread)
        down = [-30, -30, -30, -35] + [-40] * 9 + [-35, -30, -30, -30]
        emit('face_down', flat(P18), flat(offsets(P18, 17, 1, down, first=1)))


if __name__ == '__main__':
    main()
