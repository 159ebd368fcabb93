# Strings: joining, comparing and the length in a loop; check: 14 for every pass, 14 N
def main():
    c = 0
    for k in range(1, @N@ + 1):
        a = "HELLO" + ", " + "WORLD"
        b = a + "!"
        if b == "HELLO, WORLD!":
            c = c + len(b)
        if a != b:
            c = c + 1
    print("CHECK", c)


main()
