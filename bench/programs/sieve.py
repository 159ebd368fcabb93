# Sieve of Eratosthenes over 8191 flags, repeated N times; flag i is the odd number 2 i + 1
# check: the 1899 primes of the last pass and the pass counter N + 1
def main():
    f = [0] * 8192
    c = 0
    r = 0
    for r in range(1, @N@ + 1):
        c = 0
        for i in range(1, 8192):
            f[i] = 1
        for i in range(1, 8192):
            if f[i] != 0:
                p = i + i + 1
                k = i + p
                while k <= 8191:
                    f[k] = 0
                    k = k + p
                c = c + 1
    print("CHECK", c)
    print("CHECK", r + 1)


main()
