// tesmar_e2e_image: looks at screenshots (binary PPM, as ImageMagick writes with "ppm:") for the
// end-to-end tests.
//
//   tesmar_e2e_image region FILE X Y W H
//       Prints "mean R G B amber PERCENT" for the rectangle: the mean colour and the share of
//       pixels that are amber-lit (bright red and green, little blue).
//   tesmar_e2e_image red FILE X Y W H
//       Prints "X Y COUNT": the centre of the red pixels in the rectangle (a close button's
//       cross), in image coordinates. Exit 1 when there are none.
//   tesmar_e2e_image rows FILE
//       Prints one line "TOP BOTTOM" per band of rows that hold text or other marks, top to
//       bottom: rows with pixels that differ clearly from the image's most common colour (the
//       background). A popup menu shows one band per line.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
    struct Image
    {
        int width = 0, height = 0;
        std::vector<unsigned char> rgb;

        const unsigned char* at (int x, int y) const { return &rgb[((size_t) y * (size_t) width + (size_t) x) * 3]; }
    };

    bool readPpm (const char* path, Image& image)
    {
        auto* file = std::strcmp (path, "-") == 0 ? stdin : std::fopen (path, "rb");

        if (file == nullptr)
        {
            std::fprintf (stderr, "image: cannot read %s\n", path);
            return false;
        }

        auto readNumber = [file]
        {
            int c = std::fgetc (file);

            while (c == '#' || c == ' ' || c == '\n' || c == '\r' || c == '\t')
            {
                if (c == '#')
                    while (c != '\n' && c != EOF)
                        c = std::fgetc (file);

                c = std::fgetc (file);
            }

            int value = 0;

            while (c >= '0' && c <= '9')
            {
                value = value * 10 + (c - '0');
                c = std::fgetc (file);
            }

            return value;   // the one whitespace after the number has been consumed
        };

        char magic[3] = {};
        bool ok = std::fread (magic, 1, 2, file) == 2 && std::strcmp (magic, "P6") == 0;
        image.width = ok ? readNumber() : 0;
        image.height = ok ? readNumber() : 0;
        const int maxValue = ok ? readNumber() : 0;
        ok = ok && image.width > 0 && image.height > 0 && maxValue == 255;

        if (ok)
        {
            image.rgb.resize ((size_t) image.width * (size_t) image.height * 3);
            ok = std::fread (image.rgb.data(), 1, image.rgb.size(), file) == image.rgb.size();
        }

        if (file != stdin)
            std::fclose (file);

        if (! ok)
            std::fprintf (stderr, "image: %s is not an 8-bit binary PPM\n", path);

        return ok;
    }

    bool clip (const Image& image, int& x, int& y, int& w, int& h)
    {
        const int right = std::min (image.width, x + w), bottom = std::min (image.height, y + h);
        x = std::max (0, x);
        y = std::max (0, y);
        w = right - x;
        h = bottom - y;

        if (w <= 0 || h <= 0)
        {
            std::fprintf (stderr, "image: the rectangle lies outside the %dx%d image\n", image.width, image.height);
            return false;
        }

        return true;
    }

    int region (const Image& image, int x, int y, int w, int h)
    {
        if (! clip (image, x, y, w, h))
            return 1;

        double sum[3] = {};
        long amber = 0;

        for (int j = y; j < y + h; ++j)
        {
            for (int i = x; i < x + w; ++i)
            {
                const auto* p = image.at (i, j);

                for (int c = 0; c < 3; ++c)
                    sum[c] += p[c];

                if (p[0] >= 200 && p[1] >= 140 && p[2] <= 140)
                    ++amber;
            }
        }

        const double n = (double) w * h;
        std::printf ("mean %.0f %.0f %.0f amber %.1f\n", sum[0] / n, sum[1] / n, sum[2] / n, 100.0 * (double) amber / n);
        return 0;
    }

    int red (const Image& image, int x, int y, int w, int h)
    {
        if (! clip (image, x, y, w, h))
            return 1;

        double sx = 0.0, sy = 0.0;
        long count = 0;

        for (int j = y; j < y + h; ++j)
        {
            for (int i = x; i < x + w; ++i)
            {
                const auto* p = image.at (i, j);

                if (p[0] >= 140 && p[0] > p[1] + 60 && p[0] > p[2] + 60)
                {
                    sx += i;
                    sy += j;
                    ++count;
                }
            }
        }

        if (count == 0)
        {
            std::fprintf (stderr, "image: no red pixels in the rectangle\n");
            return 1;
        }

        std::printf ("%.0f %.0f %ld\n", sx / (double) count, sy / (double) count, count);
        return 0;
    }

    int rows (const Image& image)
    {
        std::map<long, long> counts;

        for (size_t i = 0; i < image.rgb.size(); i += 3)
            ++counts[(long) image.rgb[i] << 16 | (long) image.rgb[i + 1] << 8 | image.rgb[i + 2]];

        const auto background = std::max_element (counts.begin(), counts.end(),
                                                  [] (auto& a, auto& b) { return a.second < b.second; })->first;
        const int bg[3] = { (int) (background >> 16) & 255, (int) (background >> 8) & 255, (int) background & 255 };

        // Leave out a few pixels at each side, where a menu draws its border.
        const int margin = std::min (4, image.width / 4);
        int bandTop = -1;

        for (int y = 0; y <= image.height; ++y)
        {
            int marks = 0;

            for (int x = margin; y < image.height && x < image.width - margin; ++x)
            {
                const auto* p = image.at (x, y);

                if (std::abs (p[0] - bg[0]) + std::abs (p[1] - bg[1]) + std::abs (p[2] - bg[2]) > 90)
                    ++marks;
            }

            if (marks >= 2 && bandTop < 0)
                bandTop = y;

            if (marks < 2 && bandTop >= 0)
            {
                std::printf ("%d %d\n", bandTop, y - 1);
                bandTop = -1;
            }
        }

        return 0;
    }
}

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: tesmar_e2e_image region|red FILE X Y W H | rows FILE\n");
        return 2;
    }

    Image image;

    if (! readPpm (argv[2], image))
        return 1;

    const std::string command = argv[1];

    if (command == "rows")
        return rows (image);

    if (argc == 7 && (command == "region" || command == "red"))
    {
        const int x = std::atoi (argv[3]), y = std::atoi (argv[4]), w = std::atoi (argv[5]), h = std::atoi (argv[6]);
        return command == "region" ? region (image, x, y, w, h) : red (image, x, y, w, h);
    }

    std::fprintf (stderr, "image: unknown command or wrong arguments\n");
    return 2;
}
