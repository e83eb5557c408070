"""Reference views of DXF files drawn by ezdxf's drawing add-on (matplotlib).

  ezdxf_view.py check
      exit 0 when ezdxf's drawing add-on and matplotlib can be imported
  ezdxf_view.py strip IN OUT
      writes IN to OUT without texts and points, with every linetype continuous and
      every extrusion direction +z (the drawing model keeps no object
      coordinate systems: it reads the points as they stand)
  ezdxf_view.py render IN PNG WIDTH HEIGHT X0 Y0 X1 Y1
      draws IN into a WIDTH x HEIGHT image showing the drawing's rectangle
      (X0, Y0)-(X1, Y1), on black
"""
import sys

# Left out: texts, and points, which the reference draws a tenth of a pixel wide.
LEFT_OUT = ("TEXT", "MTEXT", "ATTRIB", "ATTDEF", "POINT")


def imports():
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import ezdxf
    from ezdxf.addons.drawing import Frontend, RenderContext
    from ezdxf.addons.drawing.config import Configuration, LinePolicy
    from ezdxf.addons.drawing.matplotlib import MatplotlibBackend

    return plt, ezdxf, Frontend, RenderContext, Configuration, LinePolicy, MatplotlibBackend


def strip(src, dst):
    import ezdxf

    doc = ezdxf.readfile(src)
    for layout in [doc.modelspace()] + list(doc.blocks):
        for entity in list(layout):
            if entity.dxftype() in LEFT_OUT:
                layout.delete_entity(entity)
                continue
            if entity.dxf.hasattr("linetype"):
                entity.dxf.linetype = "CONTINUOUS"
            if entity.dxf.hasattr("extrusion"):
                entity.dxf.discard("extrusion")
    for layer in doc.layers:
        layer.dxf.linetype = "CONTINUOUS"
    doc.saveas(dst)


def render(src, png, width, height, x0, y0, x1, y1):
    plt, ezdxf, Frontend, RenderContext, Configuration, LinePolicy, MatplotlibBackend = imports()
    doc = ezdxf.readfile(src)
    fig = plt.figure(figsize=(width / 100.0, height / 100.0), dpi=100)
    ax = fig.add_axes([0, 0, 1, 1])
    backend = MatplotlibBackend(ax, adjust_figure=False)
    config = Configuration.defaults().with_changes(line_policy=LinePolicy.SOLID, lineweight_scaling=0)
    Frontend(RenderContext(doc), backend, config=config).draw_layout(doc.modelspace(), finalize=True)
    ax.set_aspect("auto")
    ax.set_xlim(x0, x1)
    ax.set_ylim(y0, y1)
    ax.set_facecolor("black")
    fig.savefig(png, dpi=100, facecolor="black")


def main(argv):
    if argv[1] == "check":
        imports()
    elif argv[1] == "strip":
        strip(argv[2], argv[3])
    elif argv[1] == "render":
        render(argv[2], argv[3], int(argv[4]), int(argv[5]), *map(float, argv[6:10]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
