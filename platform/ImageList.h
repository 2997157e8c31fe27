#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QObject>

#include <functional>

class TImageList;

// A registration for change notices of an image list: the list calls OnChange with itself as
// sender whenever its pictures change. Destroying the link unregisters it.
class TChangeLink {
public:
    explicit TChangeLink(std::function<void(QObject *sender)> onChange) : OnChange(std::move(onChange)) {}
    ~TChangeLink();
    TChangeLink(const TChangeLink &) = delete;
    TChangeLink &operator=(const TChangeLink &) = delete;

    std::function<void(QObject *sender)> OnChange;
    TImageList *Sender() const { return m_list; }

private:
    friend class TImageList;
    TImageList *m_list = nullptr;
};

// A small list of equally sized pictures, addressed by index, that tells its registered
// change links (and the changed() signal) whenever its pictures change.
class TImageList : public QObject {
    Q_OBJECT
public:
    TImageList(int width, int height, QObject *parent = nullptr);
    ~TImageList() override;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Count() const { return static_cast<int>(m_images.size()); }

    // Adds a picture (scaled to the list's size if it is another size); returns its index.
    int Add(const QImage &image);
    void Replace(int index, const QImage &image);
    void Delete(int index);
    void Clear();

    // The picture at index, or a null image when the list holds no such index.
    QImage Image(int index) const;
    // The picture at index as an icon; a null icon when the list holds no such index.
    QIcon GetIcon(int index) const;

    void RegisterChanges(TChangeLink *link);
    void UnRegisterChanges(TChangeLink *link);

signals:
    void changed();

private:
    QImage fitted(const QImage &image) const;
    void notifyChanged();

    int m_width;
    int m_height;
    QList<QImage> m_images;
    QList<TChangeLink *> m_links;
};
