#!/usr/bin/env python3
"""Writes the synthetic example sample files of examples/.

ZELA: one additive-dominant major gene, midparent 20, additive effect
a = 4, dominance d = 1, normal error with standard deviation 1.5:
P1 ~ N(24), F1 ~ N(21), P2 ~ N(16); B1 an equal mixture of 24 and 21,
B2 of 21 and 16.

ZELB1 and ZELB2: two additive major genes, midparent 20, effects 4 and 2,
no dominance, normal error with standard deviation 1: P1 (AABB) ~ N(26),
F1 (AaBb) ~ N(20), P2 (aabb) ~ N(14); B1 an equal mixture of 26, 20, 24
and 22 (AABB, AaBb, AABb, AaBB), B2 of 20, 14, 18 and 16 (AaBb, aabb,
Aabb, aaBb).

ZELF2B: the two genes of ZELB1 and ZELB2 with the F2 as a sixth
generation: B1 and B2 as above, F2 a mixture of the nine genotypes,
1/16 AABB (26), 1/8 AABb (24), 1/16 AAbb (22), 1/8 AaBB (22), 1/4 AaBb
(20), 1/8 Aabb (18), 1/16 aaBB (18), 1/8 aaBb (16), 1/16 aabb (14).

ZELCD: one additive-dominant major gene with polygenes, midparent 20,
a = 4, d = 1, normal error with standard deviation 1.2 in every
generation; the polygenes segregate in the backcrosses and add a
variance of 2 there: P1 ~ N(24), F1 ~ N(21), P2 ~ N(16) with variance
1.44; B1 an equal mixture of 24 and 21, B2 of 21 and 16, each class with
variance 3.44.

ZELF2D: one additive-dominant major gene with a polygenic background,
midparent 20, a = 3, d = 1, environmental standard deviation 1: P1 ~
N(23, 1), F1 ~ N(21, 1), P2 ~ N(17, 1); the segregating generations add a
polygenic variance to each class, 0.75 in B1 and B2 and 1.5 in F2: B1 an
equal mixture of 23 and 21, B2 of 21 and 17, F2 of 23, 21 and 17 in the
proportions 1/4, 1/2, 1/4.

ZELF2AC: the one major gene of ZELA (midparent 20, a = 4, d = 1, sd 1.5)
over six generations: the five of ZELA and an F2, a 1:2:1 mixture of 24,
21 and 16.

ZELF3D: one additive-dominant major gene with a polygenic background
over F2:3 families of 10 plants: midparent 20, a = 3, d = 1; the polygenes
add variance 1 to every segregating plant (half of it between the
families of the F2:3, half within), the environment variance 1 to every
plant. P1 ~ N(23), F1 ~ N(21), P2 ~ N(17), sd 1; F2 a 1:2:1 mixture of 23,
21 and 17, sd sqrt(2); f3.txt holds the means of 200 families, each of 10
plants grown from one F2 plant.

ZELF3AC: one additive-dominant major gene, midparent 20, a = 4, d = 1,
plant error with standard deviation 1.5, and F2:3 families of 10 plants:
P1 ~ N(24), F1 ~ N(21), P2 ~ N(16); F2 plants AA, Aa, aa in the
proportions 1/4, 1/2, 1/4; each F3 value the mean of the 10 plants of
the family of one F2 plant (an AA or aa plant's family is all AA or all
aa, an Aa plant's segregates 1:2:1 plant by plant). Type 10 at
"Number of individual in a family:".

Fixed seeds, so the files are the same on every run.
"""
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))


def write(folder, name, values):
    os.makedirs(os.path.join(HERE, folder), exist_ok=True)
    with open(os.path.join(HERE, folder, name), "w") as f:
        # Several values per line: the programs read any white-space layout.
        for i in range(0, len(values), 8):
            f.write(" ".join("%.2f" % v for v in values[i:i + 8]) + "\n")


def one_gene(seed):
    rng = random.Random(seed)
    m, a, d, sd = 20.0, 4.0, 1.0, 1.5
    p1, f1, p2 = m + a, m + d, m - a
    draw = lambda mean: rng.gauss(mean, sd)
    write("zela", "p1.txt", [draw(p1) for _ in range(60)])
    write("zela", "f1.txt", [draw(f1) for _ in range(60)])
    write("zela", "p2.txt", [draw(p2) for _ in range(60)])
    write("zela", "b1.txt", [draw(rng.choice((p1, f1))) for _ in range(200)])
    write("zela", "b2.txt", [draw(rng.choice((f1, p2))) for _ in range(200)])


def one_gene_f2(seed):
    rng = random.Random(seed)
    m, a, d, sd = 20.0, 4.0, 1.0, 1.5
    p1, f1, p2 = m + a, m + d, m - a
    draw = lambda mean: rng.gauss(mean, sd)
    write("zelf2ac", "p1.txt", [draw(p1) for _ in range(60)])
    write("zelf2ac", "f1.txt", [draw(f1) for _ in range(60)])
    write("zelf2ac", "p2.txt", [draw(p2) for _ in range(60)])
    write("zelf2ac", "b1.txt", [draw(rng.choice((p1, f1))) for _ in range(200)])
    write("zelf2ac", "b2.txt", [draw(rng.choice((f1, p2))) for _ in range(200)])
    write("zelf2ac", "f2.txt", [draw(rng.choice((p1, f1, f1, p2))) for _ in range(300)])


def two_genes(folder, seed):
    rng = random.Random(seed)
    draw = lambda mean: rng.gauss(mean, 1.0)
    write(folder, "p1.txt", [draw(26) for _ in range(40)])
    write(folder, "f1.txt", [draw(20) for _ in range(40)])
    write(folder, "p2.txt", [draw(14) for _ in range(40)])
    write(folder, "b1.txt", [draw(rng.choice((26, 20, 24, 22))) for _ in range(200)])
    write(folder, "b2.txt", [draw(rng.choice((20, 14, 18, 16))) for _ in range(200)])


def two_genes_f2(folder, seed):
    rng = random.Random(seed)
    draw = lambda mean: rng.gauss(mean, 1.0)
    # Genotypic value from the numbers of A and B alleles (0, 1 or 2).
    value = lambda a, b: 20 + 4 * (a - 1) + 2 * (b - 1)
    allele = lambda: rng.choice((0, 1))
    write(folder, "p1.txt", [draw(value(2, 2)) for _ in range(40)])
    write(folder, "f1.txt", [draw(value(1, 1)) for _ in range(40)])
    write(folder, "p2.txt", [draw(value(0, 0)) for _ in range(40)])
    write(folder, "b1.txt", [draw(value(1 + allele(), 1 + allele())) for _ in range(200)])
    write(folder, "b2.txt", [draw(value(allele(), allele())) for _ in range(200)])
    write(folder, "f2.txt", [draw(value(allele() + allele(), allele() + allele()))
                             for _ in range(400)])


def one_gene_polygenes(seed):
    rng = random.Random(seed)
    m, a, d, sd, polygenic = 20.0, 4.0, 1.0, 1.2, 2.0
    p1, f1, p2 = m + a, m + d, m - a
    sdb = (sd * sd + polygenic) ** 0.5
    write("zelcd", "p1.txt", [rng.gauss(p1, sd) for _ in range(60)])
    write("zelcd", "f1.txt", [rng.gauss(f1, sd) for _ in range(60)])
    write("zelcd", "p2.txt", [rng.gauss(p2, sd) for _ in range(60)])
    write("zelcd", "b1.txt", [rng.gauss(rng.choice((p1, f1)), sdb) for _ in range(300)])
    write("zelcd", "b2.txt", [rng.gauss(rng.choice((f1, p2)), sdb) for _ in range(300)])


def six_generation_polygenes(seed):
    rng = random.Random(seed)
    m, a, d = 20.0, 3.0, 1.0
    p1, f1, p2 = m + a, m + d, m - a
    e = 1.0
    bc = (e * e + 0.75) ** 0.5
    f2 = (e * e + 1.5) ** 0.5
    write("zelf2d", "p1.txt", [rng.gauss(p1, e) for _ in range(60)])
    write("zelf2d", "f1.txt", [rng.gauss(f1, e) for _ in range(60)])
    write("zelf2d", "p2.txt", [rng.gauss(p2, e) for _ in range(60)])
    write("zelf2d", "b1.txt", [rng.gauss(rng.choice((p1, f1)), bc) for _ in range(200)])
    write("zelf2d", "b2.txt", [rng.gauss(rng.choice((f1, p2)), bc) for _ in range(200)])
    write("zelf2d", "f2.txt", [rng.gauss(rng.choice((p1, f1, f1, p2)), f2) for _ in range(300)])


def one_gene_polygenic_f23(seed, family=10):
    rng = random.Random(seed)
    m, a, d = 20.0, 3.0, 1.0
    genotype = {0: m + a, 1: m + d, 2: m - a}
    env, poly = 1.0, 1.0  # variances
    draw = lambda mean, var: rng.gauss(mean, var ** 0.5)
    f2_genotype = lambda: rng.randint(0, 1) + rng.randint(0, 1)
    write("zelf3d", "p1.txt", [draw(genotype[0], env) for _ in range(60)])
    write("zelf3d", "f1.txt", [draw(genotype[1], env) for _ in range(60)])
    write("zelf3d", "p2.txt", [draw(genotype[2], env) for _ in range(60)])
    write("zelf3d", "f2.txt", [draw(genotype[f2_genotype()], poly + env) for _ in range(300)])
    means = []
    for _ in range(200):
        parent = f2_genotype()
        between = draw(0, poly / 2)
        plants = []
        for _ in range(family):
            g = f2_genotype() if parent == 1 else parent
            plants.append(draw(genotype[g] + between, poly / 2 + env))
        means.append(sum(plants) / family)
    write("zelf3d", "f3.txt", means)


def f23_families(folder, seed, family=10):
    rng = random.Random(seed)
    m, a, d, sd = 20.0, 4.0, 1.0, 1.5
    value = (m - a, m + d, m + a)  # by the number of P1 alleles A
    genotype = lambda: rng.choice((0, 1)) + rng.choice((0, 1))
    plant = lambda g: rng.gauss(value[g], sd)
    write(folder, "p1.txt", [plant(2) for _ in range(60)])
    write(folder, "f1.txt", [plant(1) for _ in range(60)])
    write(folder, "p2.txt", [plant(0) for _ in range(60)])
    write(folder, "f2.txt", [plant(genotype()) for _ in range(200)])
    families = []
    for _ in range(200):
        g = genotype()
        plants = [plant(genotype() if g == 1 else g) for _ in range(family)]
        families.append(sum(plants) / family)
    write(folder, "f3.txt", families)


if __name__ == "__main__":
    one_gene(20261227)
    two_genes("zelb", 7)
    two_genes_f2("zelf2b", 11)
    one_gene_polygenes(31)
    six_generation_polygenes(31)
    one_gene_f2(11)
    one_gene_polygenic_f23(3)
    f23_families("zelf3ac", 13)
