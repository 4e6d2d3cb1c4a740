// The plot window: the picture of the plotter's paper and the GTK window that shows it. The
// window's handlers get the window's state through their user data; they run only when the
// window itself hands control to GTK: in the service every thousandth instruction, in its
// repaints, while the window opens and in the wait at the end of the run.
#include "plot_window.h"

#include <gtk/gtk.h>

#include <cmath>
#include <cstdint>

namespace {

constexpr int picture_width = 640;
constexpr int picture_height = 480;
constexpr int brush_radius = 15;  // the mouse draws circles of diameter 30

// exposure, pointer motion, pointer motion hint, button press, leave notify
constexpr GdkEventMask drawing_area_events = static_cast<GdkEventMask>(
    GDK_EXPOSURE_MASK | GDK_POINTER_MOTION_MASK | GDK_POINTER_MOTION_HINT_MASK |
    GDK_BUTTON_PRESS_MASK | GDK_LEAVE_NOTIFY_MASK);
static_assert(drawing_area_events == 8462);

PlotWindowState& window_of(gpointer data) { return *static_cast<PlotWindowState*>(data); }

// Fractional pointer positions go to the nearest pixel, halves away from zero.
int nearest_pixel(double position) { return static_cast<int>(std::lround(position)); }

// Blackens one pixel of the picture; a pixel off the picture is clipped.
void pixel_blacken(cairo_surface_t* picture, std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(picture) ||
        y >= cairo_image_surface_get_height(picture)) {
        return;
    }
    cairo_surface_flush(picture);
    unsigned char* row =
        cairo_image_surface_get_data(picture) + y * cairo_image_surface_get_stride(picture);
    reinterpret_cast<std::uint32_t*>(row)[x] = 0x000000;  // black, in the picture's RGB24
    cairo_surface_mark_dirty_rectangle(picture, x, y, 1, 1);
}

// Copies the part of the picture that `cr` is clipped to.
void picture_copy(cairo_t* cr, cairo_surface_t* picture) {
    GdkRectangle exposed;
    if (!gdk_cairo_get_clip_rectangle(cr, &exposed)) return;
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_rectangle(cr, exposed.x, exposed.y, exposed.width, exposed.height);
    cairo_fill(cr);
}

// Repaints the widget (the whole window, or the picture alone) with the picture as it is now.
// GTK repaints in its own time, and not at all while a new window waits for the window
// manager's answer; the simulator may go on for a long time without giving GTK control. So the
// picture is also painted into the drawing area here and now.
void widget_repaint(PlotWindowState& plot, GtkWidget* widget) {
    gtk_widget_queue_draw(widget);
    if (plot.pixmap == nullptr) return;
    GdkWindow* area = gtk_widget_get_window(plot.drawing_area);
    const cairo_rectangle_int_t whole = {0, 0, gdk_window_get_width(area),
                                         gdk_window_get_height(area)};
    cairo_region_t* region = cairo_region_create_rectangle(&whole);
    GdkDrawingContext* context = gdk_window_begin_draw_frame(area, region);
    picture_copy(gdk_drawing_context_get_cairo_context(context), plot.pixmap);
    gdk_window_end_draw_frame(area, context);
    cairo_region_destroy(region);
    gdk_display_flush(gtk_widget_get_display(widget));  // on the screen before the run goes on
}

// The circle the mouse draws, centred on the pixel (x, y), then shown at once.
void draw_brush(PlotWindowState& plot, GtkWidget* widget, int x, int y) {
    cairo_t* cr = cairo_create(plot.pixmap);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_arc(cr, x + 0.5, y + 0.5, brush_radius, 0, 2 * G_PI);
    cairo_stroke(cr);
    cairo_destroy(cr);
    widget_repaint(plot, widget);
}

// ---- Handlers

// The window's "destroy" and the button's "clicked": the operator wants the run to end.
void bye(GtkWidget*, gpointer data) {
    PlotWindowState& plot = window_of(data);
    if (plot.waitquit) gtk_main_quit();
    plot.guiquit = true;
}

// The drawing area has its size: the picture takes it. GTK 3 also sends this again when only
// the allocation was renewed, so an unchanged size keeps what is drawn.
gboolean configure_event(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
    GdkWindow* area = gtk_widget_get_window(widget);
    picture_fit(window_of(data), gdk_window_get_width(area), gdk_window_get_height(area));
    return FALSE;
}

// GTK 3 exposes through "draw": copies the part that needs painting from the picture.
gboolean expose_event(GtkWidget*, cairo_t* cr, gpointer data) {
    cairo_surface_t* picture = window_of(data).pixmap;
    if (picture != nullptr) picture_copy(cr, picture);
    return FALSE;
}

gboolean button_press_event(GtkWidget* widget, GdkEventButton* event, gpointer data) {
    PlotWindowState& plot = window_of(data);
    if (event->button == 1 && plot.pixmap != nullptr) {
        draw_brush(plot, widget, nearest_pixel(event->x), nearest_pixel(event->y));
        plot.picchanged = true;
    }
    return FALSE;
}

gboolean motion_notify_event(GtkWidget* widget, GdkEventMotion* event, gpointer data) {
    PlotWindowState& plot = window_of(data);
    int x = 0, y = 0;
    GdkModifierType modifiers;
    if (event->is_hint) {
        // Asking where the pointer is now also lets the next hint through.
        gdk_window_get_device_position(event->window, event->device, &x, &y, &modifiers);
    } else {
        x = nearest_pixel(event->x);
        y = nearest_pixel(event->y);
        modifiers = static_cast<GdkModifierType>(event->state);
    }
    if ((modifiers & GDK_BUTTON1_MASK) != 0 && plot.pixmap != nullptr) {
        draw_brush(plot, widget, x, y);
    }
    return FALSE;
}

// ---- The window

void plot_window_build(PlotWindowState& plot) {
    gpointer data = &plot;

    plot.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(plot.window), "QUENMARK-NT-R - Elliott - 18bit Simulator");
    gtk_container_set_border_width(GTK_CONTAINER(plot.window), 5);
    gtk_window_set_resizable(GTK_WINDOW(plot.window), FALSE);
    g_signal_connect(plot.window, "destroy", G_CALLBACK(bye), data);

    plot.vbox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(plot.window), plot.vbox);
    gtk_widget_show(plot.vbox);

    plot.drawing_area = gtk_drawing_area_new();
    gtk_widget_set_size_request(plot.drawing_area, picture_width, picture_height);
    gtk_box_pack_start(GTK_BOX(plot.vbox), plot.drawing_area, TRUE, TRUE, 0);
    gtk_widget_show(plot.drawing_area);
    gtk_widget_unrealize(plot.drawing_area);
    gtk_widget_set_events(plot.drawing_area, drawing_area_events);

    g_signal_connect(plot.drawing_area, "draw", G_CALLBACK(expose_event), data);
    g_signal_connect(plot.drawing_area, "motion-notify-event", G_CALLBACK(motion_notify_event),
                     data);
    g_signal_connect(plot.drawing_area, "configure-event", G_CALLBACK(configure_event), data);
    g_signal_connect(plot.drawing_area, "button-press-event", G_CALLBACK(button_press_event), data);

    plot.button = gtk_button_new_with_label("Kill Elliott");
    gtk_box_pack_start(GTK_BOX(plot.vbox), plot.button, FALSE, FALSE, 0);
    g_signal_connect(plot.button, "clicked", G_CALLBACK(bye), data);

    gtk_widget_show_all(plot.window);  // the drawing area's first configure makes the picture
    // GTK 3 sends a motion hint only after the pointer has been asked for; the motion handler
    // asks at every hint, and this first question starts the chain. Without it the mouse may
    // draw nothing until GTK happens to ask by itself.
    GdkDisplay* display = gtk_widget_get_display(plot.window);
    gdk_window_get_device_position(gtk_widget_get_window(plot.drawing_area),
                                   gdk_seat_get_pointer(gdk_display_get_default_seat(display)),
                                   nullptr, nullptr, nullptr);
    // The window appears now, even if the program stops or waits before GTK next gets control.
    gdk_display_flush(display);
    plot.picchanged = true;
}

}  // namespace

// ---- The seam

PlotWindow::~PlotWindow() {
    if (window_.pixmap != nullptr) cairo_surface_destroy(window_.pixmap);
}

// The first pen step opens the window. Without a display the run cannot show its plot.
bool PlotWindow::open() {
    gtk_disable_setlocale();  // the simulator's console keeps the C locale
    if (!gtk_init_check(nullptr, nullptr)) return false;
    plot_window_build(window_);
    return true;
}

// Before the first configure there is no picture to draw into. After the window was destroyed
// the picture is still ours: only the window must not be touched.
void PlotWindow::line_mark(int x1, int y1, int x2, int y2) {
    picture_line_mark(window_, x1, y1, x2, y2);
}

bool PlotWindow::service() {
    PlotWindowState& plot = window_;
    if (gtk_events_pending()) gtk_main_iteration_do(TRUE);
    if (plot.guiquit) return true;
    if (plot.picchanged) {
        widget_repaint(plot, plot.window);
        plot.picchanged = false;
    }
    return false;
}

void PlotWindow::wait_for_close() {
    PlotWindowState& plot = window_;
    if (plot.guiquit) return;
    // The last strokes are shown while the operator looks at the plot.
    if (plot.picchanged) {
        widget_repaint(plot, plot.window);
        plot.picchanged = false;
    }
    plot.waitquit = true;
    gtk_main();
}

// ---- The picture

void picture_line_mark(PlotWindowState& plot, int x1, int y1, int x2, int y2) {
    // A step moves the pen by at most one pixel in x and in y, so the line is exactly its two
    // end pixels (one pixel when the pen did not move). Writing them directly keeps a pen step
    // as cheap as the instruction that makes it.
    if (plot.pixmap != nullptr) {
        pixel_blacken(plot.pixmap, x1, y1);
        pixel_blacken(plot.pixmap, x2, y2);
    }
    plot.picchanged = true;
}

void picture_fit(PlotWindowState& plot, int width, int height) {
    if (plot.pixmap != nullptr && plot.pixmap_width == width && plot.pixmap_height == height) {
        return;
    }
    if (plot.pixmap != nullptr) cairo_surface_destroy(plot.pixmap);
    plot.pixmap = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    plot.pixmap_width = width;
    plot.pixmap_height = height;
    cairo_t* cr = cairo_create(plot.pixmap);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
}
